#!/bin/bash
# Draws the comparison pages' plain images (committed; run again only to change them). Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
. ../../shell/Resources/shapes.sh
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
# The set-up dialogs: close buttons, the blue and grey buttons, the title strip, and the
# cancel dialog's two worded buttons.
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
cross() { # file size background stroke; the cross spans the middle 30% (drawing takes pixels only)
  local w=${2%x*} h=${2#*x}
  local x0=$((w * 35 / 100)) x1=$((w * 65 / 100)) y0=$((h * 35 / 100)) y1=$((h * 65 / 100))
  convert -size "$2" "xc:$3" -stroke "$4" -strokewidth 2 -draw "line $x0,$y0 $x1,$y1 line $x1,$y0 $x0,$y1" "$1"
}
cross diff-proj-close40.png 40x40 'rgb(241,241,242)' 'rgb(102,102,102)'
cross diff-close-30x30.png 30x30 'rgb(247,248,249)' 'rgb(102,102,102)'
# On no background: the settings window shows this same path on its blue title bar.
cross popdelete.png 19x19 none 'rgb(89,89,89)'
convert -size 100x30 xc:none -fill 'rgb(60,157,246)' -draw "roundrectangle 0,0 99,29 3,3" diff-proj-cancel-button-blue.png
convert -size 100x30 xc:none -fill 'rgb(178,178,178)' -draw "roundrectangle 0,0 99,29 3,3" diff-proj-delete-button-gray.png
convert -size 10x30 xc:'rgb(247,248,249)' diff-10x30.png
worded() { # file background text
  convert -size 107x35 xc:none -fill "$2" -draw "roundrectangle 0,0 106,34 3,3" -fill white -font "$font" \
    -pointsize 14 -gravity center -annotate +0+0 "$3" "$1"
}
worded continueok.png 'rgb(60,157,246)' 继续计算;  worded cantinueok-hover.png 'rgb(40,120,210)' 继续计算
worded cancelok.png 'rgb(178,178,178)' 确认取消;   worded cancelok-hover.png 'rgb(150,150,150)' 确认取消
# The project cards: icons, pencil, close crosses and the add tile's plus.
convert -size 16x16 xc:none -fill 'rgb(60,157,246)' -draw "roundrectangle 1,3 14,14 2,2" -fill white -draw "rectangle 4,6 11,7" diff-proj-proj.png
convert -size 16x16 xc:none -fill 'rgb(245,150,40)' -draw "polygon 3,1 10,1 13,4 13,15 3,15" -fill white -draw "rectangle 5,7 11,8 rectangle 5,10 11,11" diff-proj-ktb.png
pencil 12x12 none 'rgb(153,153,153)' diff-proj-edit.png; pencil 12x12 none 'rgb(60,157,246)' diff-proj-edit1.png
# The card's close crosses: the big one a bold cross, the little one a light small one.
xmark 16x16 none 'rgb(153,153,153)' diff-proj-close-big.png 50 14
xmark 16x16 none 'rgb(232,72,72)' diff-proj-close-big-hover.png 50 14
xmark 16x16 none 'rgb(178,178,178)' diff-proj-close-little.png 36 10
xmark 16x16 none 'rgb(232,72,72)' diff-proj-close-little-hover.png 36 10
convert -size 48x48 xc:none -stroke 'rgb(204,204,204)' -strokewidth 3 -draw "line 24,8 24,40 line 8,24 40,24" diff-proj-add.png
# The editing page: the title bar's add-project button and the greyed start button.
addproj() { # file background
  convert -size 100x30 xc:none -fill "$2" -draw "roundrectangle 0,0 99,29 3,3" -fill white -font "$font" \
    -pointsize 13 -gravity center -annotate +0+0 "+ 增加工程" "$1"
}
addproj addproj.png 'rgb(60,157,246)'; addproj addproj-hover.png 'rgb(40,120,210)'
convert -size 120x40 xc:none -fill 'rgb(204,204,204)' -draw "roundrectangle 0,0 119,39 3,3" compare-enedit.png
