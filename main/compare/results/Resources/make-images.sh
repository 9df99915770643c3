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
# The scroll bars' arrows: the tax-reform library registers the same paths, and one path shows one
# picture in the program, so they are its 15 x 15 ones.
cp ../../../../taxreform/core/Resources/s-{top,bottom,left,right}.png .
