#!/bin/bash
# Draws the comparison pages' plain images (committed; run again only to change them). Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
# The progress bar's groove and the scroll bar's page.
convert -size 340x20 xc:white -fill none -stroke 'rgb(204,204,204)' -draw "roundrectangle 0,0 339,19 2,2" itembarback.png
convert -size 12x40 xc:none -fill 'rgb(241,241,242)' -draw "rectangle 3,0 4,39" progressbg.png
# The title icon: two bars side by side.
convert -size 32x32 xc:none -fill 'rgb(60,157,246)' -draw "roundrectangle 4,10 13,28 2,2" \
  -fill 'rgb(51,153,255)' -draw "roundrectangle 18,4 27,28 2,2" title_compare.png
# The bottom strip and its button.
convert -size 990x112 gradient:'rgb(250,251,252)'-'rgb(236,239,242)' -quality 90 diff_bg_k.jpg
convert -size 120x40 xc:none -fill 'rgb(60,157,246)' -draw "roundrectangle 0,0 119,39 3,3" com-btn.png
convert -size 120x40 xc:none -fill 'rgb(40,120,210)' -draw "roundrectangle 0,0 119,39 3,3" com-btn_hover.png
