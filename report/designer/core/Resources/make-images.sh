#!/bin/bash
# Draws the design grid's extension marks (committed; run again only to change them). Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
mark='rgb(40,120,210)'
draw() { # file draw
  convert -size 12x12 xc:none -fill "$mark" -stroke "$mark" -strokewidth 1 -draw "$2" "PNG32:$1"
}
# A cell that stays as it is: a filled square.
draw retFixed.png "rectangle 3,3 8,8"
# Grows downwards: a shaft and a head pointing down.
draw retVertical.png "line 5,1 5,7 polygon 1,6 10,6 5,11"
# Grows to the right.
draw retHorizontal.png "line 1,5 7,5 polygon 6,1 6,10 11,5"
