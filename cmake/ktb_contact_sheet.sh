#!/bin/sh
# Writes one contact sheet of the programs' images, each with its path, to look at them together.
# usage: ktb_contact_sheet.sh <source dir> <out.png>
set -eu
# One thread: the work is many small images, where threads only cost.
src=$1 out=$2
list=$out.list
cd "$src"
# The first frame of an animation or an icon stands for it; ImageMagick reads [0] as that.
find main companions platform taxreform report widgetkit -type f \
  \( -name '*.png' -o -name '*.jpg' -o -name '*.gif' -o -name '*.ico' -o -name '*.bmp' \) \
  -not -path '*/tests*' | LC_ALL=C sort | sed 's/$/[0]/' > "$list"
mkdir -p "$(dirname "$out")"
set --
while IFS= read -r f; do set -- "$@" "$f"; done < "$list"
MAGICK_THREAD_LIMIT=1 montage -font DejaVu-Sans -pointsize 9 -label '%f' "$@" -tile 9x -geometry '170x110>+6+6' \
  -background 'rgb(205,208,212)' -depth 8 -define png:compression-level=3 "$out.tmp.png"
mv "$out.tmp.png" "$out"
rm -f "$list"
