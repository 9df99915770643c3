#!/bin/bash
# Draws the result pages' plain images (committed; run again only to change them). Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
# The tab bar's page arrows.
convert -size 15x39 xc:white -stroke 'rgb(153,153,153)' -strokewidth 2 -fill none -draw "polyline 10,13 5,19 10,25" diff-tab-left.png
convert -size 15x39 xc:white -stroke 'rgb(153,153,153)' -strokewidth 2 -fill none -draw "polyline 5,13 10,19 5,25" diff-tab-right.png
# The chart area's background.
convert -size 635x365 gradient:'rgb(255,255,255)'-'rgb(246,249,252)' hxdb-background635.png
# The scroll bars' arrows.
arrow() { convert -size 15x20 xc:'rgb(245,245,245)' -fill 'rgb(170,170,170)' -draw "polygon $2" "$1"; }
arrow s-top.png "7,7 3,12 11,12"
arrow s-bottom.png "3,8 11,8 7,13"
convert -size 20x15 xc:'rgb(245,245,245)' -fill 'rgb(170,170,170)' -draw "polygon 7,7 12,3 12,11" s-left.png
convert -size 20x15 xc:'rgb(245,245,245)' -fill 'rgb(170,170,170)' -draw "polygon 8,3 13,7 8,11" s-right.png
