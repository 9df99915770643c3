#!/bin/bash
# Draws the calculation page's plain images (committed; run again only to change them). Needs
# ImageMagick and a CJK font.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
blue='rgb(60,157,246)'
dark='rgb(40,120,210)'
convert -size 990x563 gradient:'rgb(232,242,253)'-'rgb(250,252,255)' -fill "$blue" -font "$font" -pointsize 26 \
  -gravity north -annotate +0+360 "选择一项任务开始" -quality 90 bg-new.jpg
entry() { # file text background
  convert -size 130x160 "xc:$3" -fill white -draw "roundrectangle 35,24 95,84 10,10" -fill "$3" \
    -draw "rectangle 50,40 80,68" -fill white -font "$font" -pointsize 16 -gravity south -annotate +0+28 "$2" "$1"
}
entry valuation.png 计价指标 "$blue";        entry valuation-select.png 计价指标 "$dark"
entry calculate.png 土建指标 'rgb(46,170,120)'; entry calculate-select.png 土建指标 'rgb(30,140,96)'
entry steel.png 钢筋指标 'rgb(240,150,40)';   entry stell-select.png 钢筋指标 'rgb(210,120,20)'
entry hxdb-dlg.png 多工程对比 'rgb(130,100,220)'; entry hxdb-dlg-hover.png 多工程对比 'rgb(100,70,190)'
entry ygz.png 营改增 'rgb(220,80,80)';        entry ygz-select.png 营改增 'rgb(190,50,50)'
convert -size 107x35 "xc:$blue" -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 返回 returnfirst.png
convert -size 107x35 "xc:$dark" -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 返回 returnfirst-hover.png
