#!/bin/bash
# Draws the style library's icons (committed; run again only to change them). Needs ImageMagick.
# Plain shapes: arrows, handles, marks and a magnifier in the kit's greys and blue.
set -euo pipefail
cd "$(dirname "$0")"
grey='rgb(120,120,120)'; light='rgb(190,190,190)'; blue='rgb(102,141,218)'; dark='rgb(67,67,67)'
png() { # file size background draw...
  local f=$1 s=$2 bg=$3; shift 3
  convert -size "$s" "xc:$bg" "$@" -define png:exclude-chunks=date,time "PNG32:$f"
}
tri() { # file size colour points
  png "$1" "$2" none -fill "$3" -stroke none -draw "polygon $4"
}
# The spin box draws the top-left 9 x 9 pixels of its button icons.
tri SpinBoxUpButton.png 11x9 "$dark" "1,6 7,6 4,2";    tri SpinBoxDownButton.png 11x9 "$dark" "1,2 7,2 4,6"
png sliderButtonHorizontal.png 10x18 none -fill white -stroke "$blue" -draw "roundrectangle 0,0 9,17 2,2" \
  -stroke none -fill "$blue" -draw "rectangle 3,5 6,12"
png sliderButtonVertical.png 18x10 none -fill white -stroke "$blue" -draw "roundrectangle 0,0 17,9 2,2" \
  -stroke none -fill "$blue" -draw "rectangle 5,3 12,6"
tri arrowdown.png 10x6 "$grey" "0,0 9,0 4.5,5";        tri arrowup.png 10x6 "$grey" "0,5 9,5 4.5,0"
tri arrowDownMonth.png 12x9 "$dark" "1,2 10,2 5.5,7"
tri arrowleft.png 16x16 "$grey" "10,3 4,8 10,13";      tri arrowright.png 16x16 "$grey" "6,3 12,8 6,13"
png arrowwithline.png 8x5 none -fill "$grey" -draw "rectangle 0,0 7,0" -draw "polygon 0,2 7,2 3.5,4"
png calendar.png 18x17 none -fill white -stroke "$grey" -draw "rectangle 1,2 16,15" -fill "$blue" -stroke none \
  -draw "rectangle 2,3 15,5" -fill "$grey" -draw "rectangle 4,8 5,9 rectangle 8,8 9,9 rectangle 12,8 13,9 rectangle 4,12 5,13 rectangle 8,12 9,13"
tri direction.png 5x9 "$dark" "0,0 4,4 0,8";           tri directionleft.png 5x9 "$dark" "4,0 0,4 4,8"
tri spread.png 8x9 "$dark" "0,2 7,2 3.5,7";            tri spreadleft.png 8x9 "$dark" "6,0 1,4.5 6,8"
png point.png 16x6 none -fill "$grey" -draw "circle 3,3 3,1.5 circle 8,3 8,1.5 circle 13,3 13,1.5"
lens() { # file colour background
  png "$1" 16x16 "$3" -fill none -stroke "$2" -strokewidth 2 -draw "circle 6.5,6.5 6.5,2 line 10,10 14,14"
}
lens searchBoxDefault.png "$grey" none; lens searchBoxHover.png "$blue" none
lens searchBoxPressed.png 'rgb(70,110,190)' 'rgb(220,232,246)'
tri VArrowsDefault.png 16x16 "$grey" "4,6 12,6 8,11";  tri VArrowsHover.png 16x16 "$blue" "4,6 12,6 8,11"
tri VArrowsClick.png 16x16 'rgb(70,110,190)' "4,6 12,6 8,11"
png VArrowsIcon.png 16x16 none -fill "$dark" -draw "polygon 4,4 12,4 8,8" -draw "polygon 4,9 12,9 8,13"
