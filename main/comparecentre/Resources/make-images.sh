#!/bin/bash
# Draws the comparison centre's plain images (committed; run again only to change them). Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
. ../../shell/Resources/shapes.sh
# A process row's background: white with a grey line at the bottom.
convert -size 990x80 xc:white -fill 'rgb(230,233,236)' -draw "rectangle 0,79 989,79" ItemBack.png
# The row's pencil and its delete cross.
pencil 16x16 none 'rgb(153,153,153)' editprojname.png
convert -size 32x32 xc:none -stroke 'rgb(178,178,178)' -strokewidth 2 -draw "line 11,11 21,21 line 21,11 11,21" deleteitem.png
# The confirmation dialog's grey cancel button, with its word.
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
cancel() { convert -size 107x35 xc:none -fill "$2" -draw "roundrectangle 0,0 106,34 3,3" -fill white -font "$font" \
  -pointsize 14 -gravity center -annotate +0+0 "取消" "$1"; }
cancel hxdb-cal-old.png 'rgb(178,178,178)'; cancel hxdb-cal-old-hover.png 'rgb(150,150,150)'
