#!/bin/bash
# Draws the tax-reform library's images (committed; run again only to change them). Needs
# ImageMagick. The library's colour is the blue of its banners, rgb(60,157,246).
set -euo pipefail
cd "$(dirname "$0")"
blue='rgb(60,157,246)';  dark='rgb(40,120,210)'; pale='rgb(222,238,253)'
grey='rgb(190,190,190)'; line='rgb(203,203,203)'; back='rgb(247,248,250)'
# The start button's faces (120 x 40; the button draws its own white text on them).
face() { # file colour
  convert -size 120x40 xc:none -fill "$2" -draw "roundrectangle 0,0 119,39 5,5" "$1"
}
face startYGZ.png "$blue"; face startYGZ_Over.png "$dark"; face startYGZ_Disable.png "$grey"
# The result page's navigation marker: a pale field with a darker strip at its left edge.
convert -size 180x30 "xc:$pale" -fill "$blue" -draw "rectangle 0,0 3,29" left-select.png
# Combo-box arrows (12 x 8): grey, blue under the mouse.
arrow() { # file colour
  convert -size 12x8 xc:none -fill "$2" -draw "polygon 1,1 11,1 6,7" "$1"
}
arrow combobox-xia.png 'rgb(153,153,153)'; arrow combobox-hover.png "$blue"
# Scroll-bar step buttons (15 x 15): a grey triangle pointing each way.
step() { # file points
  convert -size 15x15 'xc:rgb(245,245,245)' -fill 'rgb(160,160,160)' -draw "polygon $2" "$1"
}
step s-top.png "3,10 12,10 7,4"; step s-bottom.png "3,5 12,5 7,11"
step s-left.png "10,3 10,12 4,7"; step s-right.png "5,3 5,12 11,7"
# The scroll bar's track behind the pages' scroll areas.
# The comparison pages register the same path: one picture in the program, theirs.
cp ../../../main/compare/Resources/progressbg.png .
# The footer of the confirmation pages: a pale band with a thin line on top.
convert -size 800x111 "xc:$back" -fill "$line" -draw "rectangle 0,0 799,0" ygz_back.png
# The title icon (32 x 32): a blue disc holding a white percent sign, for the tax rate.
convert -size 32x32 xc:none -fill "$blue" -draw "circle 15.5,15.5 15.5,0.5" \
  -fill white -draw "circle 10,10 10,7" -draw "circle 21,21 21,18" \
  -stroke white -strokewidth 2.5 -draw "line 22,8 9,23" title_ygz.png
# The windows' icons: the per-cent tile of the main program's task page, whose hover form has
# this very resource name (one path shows one picture, whichever library registers first), and
# an information mark (16 x 16).
cp ../../../main/shell/pages/Resources/ygz-select.png ygz-select.png
convert -size 16x16 xc:none -fill "$blue" -draw "circle 7.5,7.5 7.5,0" \
  -fill white -draw "rectangle 7,6 8,12" -draw "rectangle 7,3 8,4" ygz-info.png
# The result banner's sign (78 x 78): a white calculator on blue.
convert -size 78x78 "xc:$blue" -fill none -stroke white -strokewidth 3 -draw "roundrectangle 18,10 60,68 4,4" \
  -fill white -stroke none -draw "rectangle 24,16 54,28" \
  -draw "rectangle 24,35 31,42" -draw "rectangle 36,35 43,42" -draw "rectangle 48,35 54,42" \
  -draw "rectangle 24,48 31,55" -draw "rectangle 36,48 43,55" -draw "rectangle 48,48 54,62" \
  -draw "rectangle 24,58 43,62" -quality 95 ygz-result.jpg
# The result tab's icon (16 x 16): three bars of a chart, grey and, when selected, blue.
bars() { # file colour
  convert -size 16x16 xc:none -fill "$2" -draw "rectangle 1,9 4,15" -draw "rectangle 6,5 9,15" \
    -draw "rectangle 11,1 14,15" "$1"
}
bars result.png 'rgb(153,153,153)'; bars result-select.png "$blue"
# The progress bar (440 x 130): the part done is a blue band; over it lies the frame, clear
# inside the band, so the band shows through as it grows.
stripes=()
for x in $(seq -30 40 430); do stripes+=(-draw "polygon $x,79 $((x + 20)),50 $((x + 40)),50 $((x + 20)),79"); done
convert -size 440x130 xc:none -fill "$blue" -draw "rectangle 0,50 439,79" \
  -fill 'rgba(255,255,255,0.25)' "${stripes[@]}" \
  transition_ygz_common.png
convert -size 440x130 xc:none -fill none -stroke "$line" -strokewidth 2 -draw "rectangle 1,49 438,80" \
  transition_ygz_normal.png
# Plain 8-bit RGBA without time stamps, so running the script again changes no byte.
mogrify -strip -depth 8 -define png:color-type=6 -define png:exclude-chunk=date,time ./*.png
