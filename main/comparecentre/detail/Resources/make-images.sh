#!/bin/bash
# Draws the first-use guides laid over the comparison window (committed; run again only to change
# them). Needs ImageMagick and a CJK font. The other detail images come from make-images.py.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
# The guide is drawn scaled over the whole window: a dark veil, the lit outline of the part it
# explains with a note and an arrow, the switch of the top right corner, and how to leave.
guide() { # file frame(x0,y0 x1,y1) note note-at(+x+y) arrow(x0,y0 x1,y1)
  convert -size 1000x660 xc:'rgba(0,0,0,0.62)' -fill none -stroke white -strokewidth 3 \
    -draw "stroke-dasharray 12 8 roundrectangle $2 10,10" \
    -draw "roundrectangle 846,34 966,72 19,19" -fill white -stroke none -draw "circle 947,53 947,39" \
    -font "$font" -pointsize 26 -annotate +560+110 "点击开关，切换价指标与量指标" \
    -annotate "$4" "$3" -stroke white -strokewidth 3 -draw "line $5" \
    -pointsize 20 -fill 'rgb(220,220,220)' -stroke none -gravity south -annotate +0+40 "点击任意处关闭" "$1"
}
guide hxdb-fbfx-zbdb.png "60,150 940,570" "点击柱条，查看该项的分部分项指标" +300+250 "420,262 420,330"
guide hxdb-fbfx-lzb.png "30,150 330,570" "点击一项量指标，查看各工程的单方含量对比" +360+300 "360,290 330,290"
