#!/bin/bash
# Draws the parameter tool bar's icons (committed; run again only to change them). Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
draw() { # file colour draw
  convert -size 16x16 xc:none -fill "$2" -stroke "$2" -strokewidth 1 -draw "$3" "PNG32:$1"
}
# Add: a green plus.
draw add.png 'rgb(40,150,60)' "rectangle 7,2 8,13 rectangle 2,7 13,8"
# Delete: a red minus.
draw del.png 'rgb(200,50,40)' "rectangle 2,7 13,8"
