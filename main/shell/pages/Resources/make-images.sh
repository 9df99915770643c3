#!/bin/bash
# Draws the calculation page's plain images (committed; run again only to change them). Needs
# ImageMagick and a CJK font.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
blue='rgb(60,157,246)'
dark='rgb(40,120,210)'
convert -size 990x564 gradient:'rgb(232,242,253)'-'rgb(250,252,255)' -fill "$blue" -font "$font" -pointsize 26 \
  -gravity north -annotate +0+360 "选择一项任务开始" -quality 90 bg-new.jpg
# A task tile (130 x 160): its picture in white on the task's colour (drawn by the picture
# function into pic, given the colour), the name below. The hover form is darker, with a white
# rim and a bar under the name.
entry() { # file text background picture hover
  local extra=()
  if [ "$5" = hover ]; then
    extra=(-fill none -stroke 'rgba(255,255,255,0.85)' -strokewidth 3 -draw "roundrectangle 2,2 127,157 8,8"
      -stroke none -fill white -draw "roundrectangle 45,146 85,149 2,2")
  fi
  "$4" "$3"
  convert -size 130x160 xc:none -fill "$3" -draw "roundrectangle 0,0 129,159 10,10" \
    -fill white -stroke none "${pic[@]}" -stroke none \
    -fill white -font "$font" -pointsize 16 -gravity south -annotate +0+24 "$2" -gravity northwest \
    "${extra[@]}" "$1"
}
# A priced bill: a sheet with a turned corner, its item lines and a yen sign.
bill() {
  pic=(-draw "polygon 38,20 80,20 94,34 94,100 38,100" -fill "$1" -draw "polygon 80,20 80,34 94,34"
    -draw "rectangle 46,32 72,35 rectangle 46,42 86,45 rectangle 46,52 86,55 rectangle 46,62 66,65"
    -stroke "$1" -strokewidth 3 -fill none -draw "polyline 70,70 78,80 86,70" -draw "line 78,80 78,94"
    -strokewidth 2 -draw "line 71,84 85,84 line 71,89 85,89")
}
# A building: a tower of windows with a door, and a lower wing.
building() {
  pic=(-draw "rectangle 44,22 78,100 rectangle 78,52 98,100 rectangle 32,98 100,101" -fill "$1"
    -draw "rectangle 50,30 56,37 rectangle 66,30 72,37 rectangle 50,44 56,51 rectangle 66,44 72,51"
    -draw "rectangle 50,58 56,65 rectangle 66,58 72,65 rectangle 50,72 56,79 rectangle 66,72 72,79"
    -draw "rectangle 83,60 93,66 rectangle 83,72 93,78 rectangle 57,86 65,100")
}
# Rebar: three ribbed bars laid across, tied by two wires.
rebar() {
  pic=(-stroke white -strokewidth 8 -draw "line 30,86 70,26 line 46,94 86,34 line 62,102 102,42"
    -stroke "$1" -strokewidth 1.5 -draw "$(awk 'BEGIN {
      for (b = 0; b < 3; ++b) for (t = 0.1; t < 0.95; t += 0.13) {
        x = 30 + b * 16 + 40 * t; y = 86 + b * 8 - 60 * t
        printf "line %.1f,%.1f %.1f,%.1f ", x - 3, y - 1, x + 3, y + 1 } }')"
    -stroke white -strokewidth 3 -draw "line 34,56 94,96 line 50,32 100,66")
}
# Two projects side by side: two sheets with their bars, a two-way arrow above.
two() {
  pic=(-draw "roundrectangle 26,32 60,100 3,3 roundrectangle 70,32 104,100 3,3" -fill "$1"
    -draw "rectangle 32,72 38,92 rectangle 41,58 47,92 rectangle 50,80 55,92"
    -draw "rectangle 76,64 82,92 rectangle 85,76 91,92 rectangle 94,52 99,92"
    -draw "rectangle 32,40 54,43 rectangle 76,40 98,43"
    -fill white -draw "polygon 44,18 52,12 52,16 78,16 78,12 86,18 78,24 78,20 52,20 52,24")
}
# A per-cent sign in a white disc.
percent() {
  pic=(-draw "circle 65,60 65,22" -stroke "$1" -strokewidth 6 -draw "line 82,40 48,80"
    -fill none -strokewidth 5 -draw "circle 51,45 51,38 circle 79,75 79,68")
}
tile() { # normal hover text colour dark picture
  entry "$1" "$3" "$4" "$6" plain
  entry "$2" "$3" "$5" "$6" hover
}
tile valuation.png valuation-select.png 计价指标 "$blue" 'rgb(30,110,200)' bill
tile calculate.png calculate-select.png 土建指标 'rgb(46,170,120)' 'rgb(28,132,90)' building
tile steel.png stell-select.png 钢筋指标 'rgb(240,150,40)' 'rgb(204,112,16)' rebar
tile hxdb-dlg.png hxdb-dlg-hover.png 多工程对比 'rgb(130,100,220)' 'rgb(96,66,186)' two
tile ygz.png ygz-select.png 营改增 'rgb(220,80,80)' 'rgb(182,44,44)' percent
convert -size 107x35 "xc:$blue" -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 返回 returnfirst.png
convert -size 107x35 "xc:$dark" -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 返回 returnfirst-hover.png
