#!/bin/bash
# Draws the shell's plain images (committed; run again only to change them). Needs ImageMagick
# and a CJK font.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
blue='rgb(60,157,246)'
dark='rgb(40,120,210)'
# A tab of the title bar (128 x 97): its picture in white above its name; the chosen form is
# darker with a white bar along its foot.
nav() { # file text background picture chosen
  local extra=()
  [ "${5:-}" = chosen ] && extra=(-fill white -draw "rectangle 34,92 93,96")
  "$4" "$3"
  convert -size 128x97 "xc:$3" -fill white -stroke none "${pic[@]}" -stroke none -fill white \
    -font "$font" -pointsize 16 -gravity center -annotate +0+30 "$2" -gravity northwest "${extra[@]}" "$1"
}
# A calculator: its display and keys.
calculator() {
  pic=(-draw "roundrectangle 50,12 78,54 4,4" -fill "$1" -draw "rectangle 54,16 74,24"
    -draw "rectangle 54,29 59,33 rectangle 61,29 66,33 rectangle 68,29 74,33"
    -draw "rectangle 54,37 59,41 rectangle 61,37 66,41 rectangle 68,37 74,41"
    -draw "rectangle 54,45 59,50 rectangle 61,45 66,50 rectangle 68,45 74,50")
}
# A folder of saved indices: a folder with a small bar chart on its face.
folder() {
  pic=(-draw "polygon 46,18 60,18 64,23 82,23 82,52 46,52" -fill "$1"
    -draw "rectangle 46,27 82,28 rectangle 54,40 58,47 rectangle 62,34 66,47 rectangle 70,37 74,47")
}
# A globe: a disc with its meridians and parallels.
globe() {
  pic=(-draw "circle 64,34 64,14" -fill none -stroke "$1" -strokewidth 2 -draw "ellipse 64,34 8,20 0,360"
    -draw "line 64,14 64,54 line 44,34 84,34" -draw "ellipse 64,23 15,0 0,360"
    -draw "line 48,24 80,24 line 48,44 80,44")
}
dark2='rgb(28,104,190)'
nav object.png 指标计算 "$blue" calculator;     nav object-select.png 指标计算 "$dark2" calculator chosen
nav myobject.png 我的指标 "$blue" folder;       nav myobject-select.png 我的指标 "$dark2" folder chosen
nav zhibiaonet.png 指标网 "$blue" globe;        nav zhibiaonet-hover.png 指标网 "$dark2" globe chosen
nav skill.png 指标网 "$blue" globe;             nav skill-select.png 指标网 "$dark2" globe chosen
. ./shapes.sh
glyph() { # file size background draw
  convert -size "$2" "xc:$3" -stroke white -strokewidth 2 -fill none -draw "$4" "$1"
}
glyph min.png 30x28 "$blue" "line 9,14 21,14";       glyph min-hove.png 30x28 "$dark" "line 9,14 21,14"
glyph close.png 30x28 "$blue" "line 9,8 21,20 line 21,8 9,20"
glyph close-hove.png 30x28 'rgb(232,72,72)' "line 9,8 21,20 line 21,8 9,20"
gear 30x28 "$blue" white set.png;                 gear 30x28 "$dark" white set-hove.png
glyph maxzoom.png 25x25 "$blue" "rectangle 7,7 18,18"; glyph MaxEnter.png 25x25 "$dark" "rectangle 7,7 18,18"
glyph MaxRestoreNormal.png 25x25 "$blue" "rectangle 6,9 15,18 line 9,6 19,6 line 19,6 19,15"
glyph minzoom.png 25x25 "$dark" "rectangle 6,9 15,18 line 9,6 19,6 line 19,6 19,15"
glyph popdelete1.png 19x19 'rgb(242,242,242)' "line 5,5 14,14 line 14,5 5,14"
convert popdelete1.png -fill none -stroke 'rgb(89,89,89)' -strokewidth 2 -draw "line 5,5 14,14 line 14,5 5,14" popdelete1.png
# The close cross of the save overlay's title strip: the flows register the same path, and one path
# shows one picture in the program (whichever library registers first), so it is theirs.
cp ../../flows/Resources/editDlg-close.png .
compass 16x10 none white logo.png
# The avatar (52 x 52): a person, head and shoulders, in a pale disc.
convert -size 52x52 xc:none -fill 'rgb(220,232,246)' -draw "circle 26,26 26,1" -fill "$blue" \
  -draw "circle 26,19 26,10" -draw "path 'M 9,44 C 9,32 17,29 26,29 C 35,29 43,32 43,44 Z'" \
  \( -size 52x52 xc:black -fill white -draw "circle 26,26 26,1" \) -alpha off -compose copy_opacity -composite nosignal11.png
convert -size 33x9 xc:'rgb(255,196,0)' -fill white -font DejaVu-Sans-Bold -pointsize 8 -gravity center -annotate +0+0 VIP vip.png
button() { # file text background
  convert -size 107x35 "xc:$3" -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 "$2" "$1"
}
button tryagain.png 重试 "$blue";  button tryagain-hover.png 重试 "$dark"
button closepro.png 关闭 'rgb(153,153,153)'; button closepro-hover.png 关闭 'rgb(120,120,120)'
convert -size 14x14 xc:white -stroke 'rgb(153,153,153)' -fill none -draw "rectangle 0,0 13,13" checkbox.png
convert checkbox.png -stroke "$blue" -strokewidth 2 -draw "line 3,7 6,10 line 6,10 11,3" checkbox_select.png
# The menus' icons: settings, the index site (the product's mark) and quitting.
gear 16x16 none "$blue" small43.png
compass 16x16 none "$blue" zblogo.png
power 16x16 none "$blue" System_11.png
compass 32x32 "$blue" white kmxbig.png
convert kmxbig.png kmxbig.ico && rm kmxbig.png
# The small widgets' images.
compass 17x18 "$blue" white vallogo.png
convert -size 12x12 xc:none -fill 'rgb(153,153,153)' -draw "polygon 2,4 10,4 6,9" down.png
convert -size 12x12 xc:none -fill 'rgb(153,153,153)' -draw "polygon 2,8 10,8 6,3" up.png
# The pop-up registers the same shadow paths: one picture each, the pop-up's.
cp ../../flows/popup/Resources/shadow_right.png ../../flows/popup/Resources/shadow_bottom.png .
convert -size 64x48 gradient:'rgb(250,252,255)'-'rgb(226,238,252)' waiting-back.png
frames=()
for i in 0 1 2 3 4 5 6 7; do
  a=$((i * 45))
  convert -size 32x32 xc:'rgb(239,239,239)' -stroke "$blue" -strokewidth 4 -fill none \
    -draw "arc 4,4 28,28 $a $((a + 270))" "loadwait-$i.gif"
  frames+=("loadwait-$i.gif")
done
convert -delay 10 -loop 0 "${frames[@]}" loadwait.gif && rm "${frames[@]}"
# The login window's images.
label() { # file size background text points
  convert -size "$2" "xc:$3" -fill white -font "$font" -pointsize "$5" -gravity center -annotate +0+0 "$4" "$1"
}
label load-head.png 398x70 "$blue" 科尔万造价罗盘 20
label logo_agnet-title.png 398x70 "$blue" 代理设置 18
label load.png 250x38 "$blue" 登录 16;       label load_click.png 250x38 "$dark" 登录 16
label agent-ok.png 46x24 "$blue" 测试 11;     label agent.png 46x24 'rgb(190,190,190)' 测试 11
label agent-confirm.png 88x24 "$blue" 确定 11; label agent-confirm-hover.png 88x24 "$dark" 确定 11
label agent-cancel.png 80x24 'rgb(153,153,153)' 取消 11; label agent-cancel-hover.png 80x24 'rgb(120,120,120)' 取消 11
gear 13x13 "$blue" white load-set.png
glyph load-cloae.png 13x14 "$blue" "line 2,2 11,11 line 11,2 2,11"
convert -size 12x12 xc:none -fill 'rgb(181,181,181)' -draw "circle 6,4 6,1" -draw "rectangle 2,7 10,11" loadusername.png
convert -size 12x12 xc:none -fill "$blue" -draw "circle 6,4 6,1" -draw "rectangle 2,7 10,11" loadusername_click.png
key 12x12 none 'rgb(181,181,181)' key.png; key 12x12 none "$blue" key_click.png
# The logged-in-elsewhere notice's buttons.
label trySign.png 107x35 "$blue" 重新登录 13;  label trySign-hover.png 107x35 "$dark" 重新登录 13
label confirm-load.png 107x35 'rgb(153,153,153)' 确定 13; label confirm-load-hover.png 107x35 'rgb(120,120,120)' 确定 13
