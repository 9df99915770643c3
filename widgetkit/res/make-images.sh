#!/bin/bash
# Draws the shipped Default theme's images (committed; run again only to change them).
# Needs ImageMagick. Title-bar marks are 20 x 20 on a transparent ground: the style fills the
# button behind them. The message box's separator is stretched to the box's width.
set -euo pipefail
cd "$(dirname "$0")"
dir=Theme_Default/Images
mkdir -p "$dir"
png() { # file draw...
  local f=$1; shift
  convert -size 20x20 xc:none -fill none -stroke 'rgb(67,67,67)' -strokewidth 1.5 "$@" \
    -define png:exclude-chunks=date,time "PNG32:$dir/$f"
}
png titleMin.png -draw "line 5,13 15,13"
png titleMax.png -draw "rectangle 5,5 15,15"
png titleNormal.png -draw "rectangle 5,8 12,15" -draw "polyline 8,8 8,5 15,5 15,12 12,12"
png titleClose.png -draw "line 5,5 15,15" -draw "line 15,5 5,15"
convert -size 8x1 'xc:rgb(214,213,218)' -define png:exclude-chunks=date,time "PNG32:$dir/separator.png"
# The shadow effect's nine-patch: a soft dark edge, blurred outwards.
mkdir -p Theme_Default/Icons
convert -size 30x30 xc:none -fill 'rgba(0,0,0,0.35)' -draw "roundrectangle 5,5 24,24 3,3" -blur 0x2.5 \
  -define png:exclude-chunks=date,time "PNG32:Theme_Default/Icons/widgetShadow.png"
