#!/bin/bash
# Draws the settings menu's and settings window's plain images (committed; run again only to
# change them). Needs ImageMagick and a CJK font.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
blue='rgb(60,157,246)'
dark='rgb(40,120,210)'
grey='rgb(120,130,140)'
icon() { # file draw
  convert -size 16x16 xc:none -stroke "$blue" -strokewidth 1.5 -fill none -draw "$2" "$1"
}
icon user13.png "circle 8,5 8,2 ellipse 8,15 6,5 180,360"
icon key3.png "circle 5,8 5,5 line 8,8 15,8 line 12,8 12,11 line 15,8 15,11"
icon -.png "circle 8,8 8,1 line 8,11 8,12 path 'M 5.5,6 Q 6,3 8,3 Q 10.5,3 10.5,5.5 Q 10.5,7 8,8.5 L 8,9.5'"
icon pencil6.png "polygon 3,13 4,10 11,3 13,5 6,12 line 10,4 12,6"
icon useprotocol.png "rectangle 3,1 13,15 line 5,5 11,5 line 5,8 11,8 line 5,11 9,11"
icon userimprovement.png "circle 8,8 8,2 line 8,5 8,8 line 8,8 11,10"
convert -size 16x16 xc:none -fill "$blue" -draw "polygon 1,14 8,2 15,14" kmxlogo16.png
button() { # file text background
  convert -size 105x35 "xc:$3" -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 "$2" "$1"
}
button apply.png 应用 "$blue"; button applysel.png 应用 "$dark"
convert -size 14x14 xc:none -stroke "$grey" -fill white -draw "circle 7,7 7,1" radiubtn.png
convert radiubtn.png -stroke none -fill "$blue" -draw "circle 7,7 7,4" radiubtn-hover.png
# The comparison pages register the same path: one picture in the program, theirs.
cp ../../../compare/Resources/popdelete.png .
