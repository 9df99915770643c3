#!/bin/bash
# Draws the notice program's window icon (committed; run again only to change it). Needs
# ImageMagick. The product's mark: a white peak on its blue.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 32x32 xc:none -fill 'rgb(60,157,246)' -draw "roundrectangle 0,0 31,31 5,5" -fill white \
  -draw "polygon 5,26 16,6 27,26" kmxnotice-icon.png
