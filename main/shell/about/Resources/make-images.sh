#!/bin/bash
# Draws the about, contact and feedback windows' plain images (committed; run again only to
# change them). Needs ImageMagick and a CJK font.
set -euo pipefail
cd "$(dirname "$0")"
. ../../Resources/shapes.sh
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
blue='rgb(60,157,246)'
dark='rgb(40,120,210)'
grey='rgb(153,153,153)'
label() { # file size background text points
  convert -size "$2" "xc:$3" -fill white -font "$font" -pointsize "$5" -gravity center -annotate +0+0 "$4" "$1"
}
label oksub.png 107x35 "$blue" 确定 13;  label oksub-hove.png 107x35 "$dark" 确定 13
label commitFk.png 72x28 "$blue" 提交 12; label commitFk_over.png 72x28 "$dark" 提交 12
label quxiao.png 72x28 "$grey" 取消 12;   label quxiao_over.png 72x28 'rgb(120,120,120)' 取消 12
label qq177.png 92x22 "$blue" 在线交谈 11
convert -size 8x4 xc:none -fill 'rgb(120,120,120)' -draw "polygon 0,4 8,4 4,0" scolbar-up.png
convert -size 8x4 xc:none -fill 'rgb(120,120,120)' -draw "polygon 0,0 8,0 4,4" scolbar-down.png
convert -size 32x32 xc:none -fill 'rgb(82,196,26)' -draw "circle 16,16 16,1" -stroke white -strokewidth 3 \
  -fill none -draw "polyline 9,16 14,21 23,11" commitSuccess.png
convert -size 32x32 xc:none -fill 'rgb(232,72,72)' -draw "circle 16,16 16,1" -stroke white -strokewidth 3 \
  -draw "line 11,11 21,21 line 21,11 11,21" commitFailure.png
# The result icon while the feedback is on its way: a power symbol.
power 32x32 none 'rgb(160,160,160)' power.png
# The support account's code: a plain pattern standing for the real one.
convert -size 21x21 xc:white -fill black \
  -draw "rectangle 0,0 6,6" -fill white -draw "rectangle 1,1 5,5" -fill black -draw "rectangle 2,2 4,4" \
  -draw "rectangle 14,0 20,6" -fill white -draw "rectangle 15,1 19,5" -fill black -draw "rectangle 16,2 18,4" \
  -draw "rectangle 0,14 6,20" -fill white -draw "rectangle 1,15 5,19" -fill black -draw "rectangle 2,16 4,18" \
  -draw "point 9,9 point 11,9 point 10,11 point 13,12 point 9,14 point 15,15 point 17,17 point 12,18 point 19,10" \
  -scale 108x108 weixin.png
frames=()
for i in 0 1 2 3 4 5 6 7; do
  a=$((i * 45))
  convert -size 32x32 xc:white -stroke "$blue" -strokewidth 4 -fill none \
    -draw "arc 4,4 28,28 $a $((a + 270))" "commiting-$i.gif"
  frames+=("commiting-$i.gif")
done
convert -delay 10 -loop 0 "${frames[@]}" commiting.gif && rm "${frames[@]}"
