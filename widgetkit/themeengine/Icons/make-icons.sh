#!/bin/bash
# Draws the theme engine's shared icons (committed; run again only to change them). Needs
# ImageMagick. Plain shapes: arrows, boxes, marks and lines in the kit's greys and blue.
set -euo pipefail
cd "$(dirname "$0")"
grey='rgb(120,120,120)'; light='rgb(190,190,190)'; blue='rgb(102,141,218)'; dark='rgb(67,67,67)'
red='rgb(220,48,48)'; orange='rgb(240,160,40)'; green='rgb(60,170,90)'
png() { # file size background draw...
  local f=$1 s=$2 bg=$3; shift 3
  convert -size "$s" "xc:$bg" "$@" -define png:exclude-chunks=date,time "PNG32:$f"
}
tri() { # file size colour points
  png "$1" "$2" none -fill "$3" -stroke none -draw "polygon $4"
}
tri ComboBoxArrowsDown.png 5x3 "$grey" "0,0 4,0 2,2";      tri ComboBoxArrowsUp.png 5x3 "$grey" "0,2 4,2 2,0"
tri KorvanSpinBoxArrowsDown.png 5x3 "$dark" "0,0 4,0 2,2"; tri KorvanSpinBoxArrowsUp.png 5x3 "$dark" "0,2 4,2 2,0"
tri toolButtonArrow.png 5x3 "$dark" "0,0 4,0 2,2"
tri toolButtonRightArrow.png 7x5 "$dark" "1,0 5,2 1,4"
tri buttonArrow.png 7x4 "$dark" "0,0 6,0 3,3";             tri whileArrowDown.png 7x4 white "0,0 6,0 3,3"
tri arrowdown.png 10x6 "$grey" "0,0 9,0 4.5,5";            tri arrowup.png 10x6 "$grey" "0,5 9,5 4.5,0"
tri arrowdownhover.png 8x5 "$blue" "0,0 7,0 3.5,4";        tri arrowuphover.png 8x5 "$blue" "0,4 7,4 3.5,0"
png arrowwithline.png 8x5 none -fill "$grey" -draw "rectangle 0,0 7,0" -draw "polygon 0,2 7,2 3.5,4"
tri arrowleft.png 16x16 "$grey" "10,3 4,8 10,13";          tri arrowright.png 16x16 "$grey" "6,3 12,8 6,13"
tri VArrowsHover.png 16x16 "$blue" "4,6 12,6 8,11";        tri VArrowsClick.png 16x16 'rgb(70,110,190)' "4,6 12,6 8,11"
cross='line 4,4 11,11 line 11,4 4,11'
png close.png 16x16 none -stroke "$grey" -strokewidth 2 -draw "$cross"
png defaultClose.png 16x16 none -stroke "$dark" -strokewidth 2 -draw "$cross"
png defaultOpen.png 16x16 none -fill none -stroke "$dark" -draw "rectangle 2,4 13,13" -draw "line 2,4 6,2 line 6,2 13,2"
png open.png 16x16 none -fill "$light" -stroke "$dark" -draw "rectangle 2,4 13,13"
png promptLabel.png 16x16 none -fill "$blue" -draw "circle 8,8 8,1" -fill white -draw "rectangle 7,7 8,12" -draw "rectangle 7,4 8,5"
png warningLabel.png 16x16 none -fill "$orange" -draw "polygon 8,1 15,14 1,14" -fill white -draw "rectangle 7,5 8,10" -draw "rectangle 7,12 8,13"
png branch-line.png 20x20 none -stroke "$light" -draw "line 9,0 9,19"
png branch-more.png 20x20 none -stroke "$light" -draw "line 9,0 9,19 line 9,10 19,10"
png branch-end.png 20x20 none -stroke "$light" -draw "line 9,0 9,10 line 9,10 19,10"
# Dashed branch lines, and the plus and minus boxes of closed and open rows.
dash='stroke-dasharray 2 2'
png branch-line-dash.png 20x20 none -stroke "$grey" -draw "$dash line 9,0 9,19"
png branch-more-dash.png 20x20 none -stroke "$grey" -draw "$dash line 9,0 9,19 line 10,10 19,10"
png branch-end-dash.png 20x20 none -stroke "$grey" -draw "$dash line 9,0 9,10 line 10,10 19,10"
png branch-closed.png 9x9 white -fill none -stroke "$grey" -draw "rectangle 0,0 8,8" -stroke "$dark" -draw "line 2,4 6,4 line 4,2 4,6"
png branch-open.png 9x9 white -fill none -stroke "$grey" -draw "rectangle 0,0 8,8" -stroke "$dark" -draw "line 2,4 6,4"
png calendar.png 18x17 none -fill white -stroke "$grey" -draw "rectangle 1,2 16,15" -fill "$blue" -stroke none \
  -draw "rectangle 2,3 15,5" -fill "$grey" -draw "rectangle 4,8 5,9 rectangle 8,8 9,9 rectangle 12,8 13,9 rectangle 4,12 5,13 rectangle 8,12 9,13"
box() { # file frame fill mark-draw
  png "$1" 16x16 none -fill "$3" -stroke "$2" -draw "rectangle 1,1 14,14" -stroke none $4
}
mark() { # file frame fill mark-colour kind
  case $5 in
    check) box "$1" "$2" "$3" ""; convert "$1" -stroke "$4" -strokewidth 2 -fill none -draw "line 4,8 7,11 line 7,11 12,4" -define png:exclude-chunks=date,time "PNG32:$1" ;;
    tri) box "$1" "$2" "$3" ""; convert "$1" -fill "$4" -stroke none -draw "rectangle 4,7 11,8" -define png:exclude-chunks=date,time "PNG32:$1" ;;
    none) box "$1" "$2" "$3" "" ;;
  esac
}
mark checkBox-check.png "$blue" "$blue" white check
mark checkBox-check-hover.png 'rgb(70,110,190)' 'rgb(70,110,190)' white check
mark checkBox-check-unenable.png "$light" 'rgb(230,230,230)' "$light" check
mark checkBox-Uncheck.png 'rgb(160,160,160)' white none none
mark checkBox-Uncheck-hover.png "$blue" white none none
mark checkBox-Uncheck-unenable.png "$light" 'rgb(240,240,240)' none none
mark check-tristate.png "$blue" white "$blue" tri
mark check-tristate-hover.png 'rgb(70,110,190)' 'rgb(235,242,252)' "$blue" tri
mark check-tristate-unenable.png "$light" 'rgb(240,240,240)' "$light" tri
radio() { # file ring fill [dot]
  if [ -n "${4:-}" ]; then
    png "$1" 16x16 none -fill "$3" -stroke "$2" -draw "circle 7.5,7.5 7.5,1" -stroke none -fill "$4" -draw "circle 7.5,7.5 7.5,4.5"
  else
    png "$1" 16x16 none -fill "$3" -stroke "$2" -draw "circle 7.5,7.5 7.5,1"
  fi
}
radio radioButton_check_enabled.png "$blue" white "$blue"
radio radioButton_check_enabled_hover.png 'rgb(70,110,190)' 'rgb(235,242,252)' 'rgb(70,110,190)'
radio radioButton_check_Unenabled.png "$light" 'rgb(240,240,240)' "$light"
radio radioButton_Uncheck_enabled.png 'rgb(160,160,160)' white
radio radioButton_Uncheck_enabled_hover.png "$blue" white
radio radioButton_Uncheck_Unenabled.png "$light" 'rgb(240,240,240)'
badge() { # file colour draw
  png "$1" 30x30 none -fill "$2" -draw "circle 15,15 15,1" -fill white -stroke white -strokewidth 3 -draw "$3"
}
badge messageBoxInformation.png "$blue" "line 15,13 15,22 point 15,8"
badge messageBoxWarning.png "$orange" "line 15,7 15,17 point 15,22"
badge messageBoxError.png "$red" "line 10,10 20,20 line 20,10 10,20"
badge messageBoxConfirmations.png "$green" "line 8,15 13,20 line 13,20 22,10"
badge messageBoxConcealConfirmation.png "$grey" "line 8,15 13,20 line 13,20 22,10"
png messageBoxSplitter.png 8x1 "$light"
png separateLine.png 202x1 'rgb(214,213,218)'
tri tabWidget_default.png 8x7 "$grey" "0,0 7,0 3.5,6"; tri tabWidget_hover.png 8x7 "$blue" "0,0 7,0 3.5,6"
