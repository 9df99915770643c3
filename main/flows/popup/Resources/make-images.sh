#!/bin/bash
# Draws the pop-up's plain images (committed; run again only to change them). Needs ImageMagick
# and a CJK font.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
kce='rgb(67,184,228)'
dark='rgb(40,140,190)'
# Pressed: darker again than hover, so a press shows on a button that is already hovered.
pressed='rgb(24,104,150)'
# The soft shadow: 20-pixel pieces fading outwards.
convert -size 20x20 radial-gradient:'rgba(0,0,0,0.35)'-'rgba(0,0,0,0)' -crop 10x10+10+10 +repage -resize 20x20! c.png
convert c.png -flip -flop shadow_corner1.png; convert c.png -flip shadow_corner2.png
convert c.png -flop shadow_corner3.png; cp c.png shadow_corner4.png; rm c.png
convert -size 20x20 gradient:'rgba(0,0,0,0)'-'rgba(0,0,0,0.35)' shadow_top.png
convert shadow_top.png -flip shadow_bottom.png
convert shadow_top.png -rotate -90 shadow_left.png
convert shadow_top.png -rotate 90 shadow_right.png
glyph() { # file size background draw
  convert -size "$2" "xc:$3" -stroke white -strokewidth 2 -fill none -draw "$4" "$1"
}
for s in "" -hover -click; do
  bg=$kce; [ "$s" = -hover ] && bg=$dark; [ "$s" = -click ] && bg=$pressed
  glyph "KCE5-close$s.png" 22x26 "$bg" "line 6,8 16,18 line 16,8 6,18"
  glyph "KCE5-min$s.png" 22x26 "$bg" "line 6,13 16,13"
done
glyph KCE5-MaxzEnter.png 22x26 "$kce" "rectangle 6,8 16,18"
glyph KCE5-MaxEnter-hover.png 22x26 "$dark" "rectangle 6,8 16,18"
glyph KCE5-MaxzEnter-click.png 22x26 "$pressed" "rectangle 6,8 16,18"
for s in "" -hover -clickl; do
  bg=$kce; [ "$s" = -hover ] && bg=$dark; [ "$s" = -clickl ] && bg=$pressed
  glyph "KCE5-MaxRestore$s.png" 22x26 "$bg" "rectangle 5,10 13,18 line 8,7 17,7 line 17,7 17,15"
done
convert -size 16x10 xc:none -fill white -draw "polygon 0,10 8,0 16,10" KCE5-logo.png
convert -size 57x57 xc:none -fill white -draw "circle 28,28 28,4" -fill "$kce" -draw "circle 28,28 28,14" KCE5-valuation.png
step() { # file colour
  convert -size 43x26 xc:none -fill "$2" -draw "roundrectangle 0,0 42,25 12,12" "$1"
}
step KCE5-progress2.png 'rgb(200,230,245)'; step KCE5-progress2-stop.png white; step KCE5-progress2-ok.png 'rgb(121,189,35)'
button() { # file text background size [text offset]
  convert -size "${4:-107x35}" "xc:$3" -fill white -font "$font" -pointsize 13 -gravity center -annotate "${5:-+0+0}" "$2" "$1"
}
button KCE5-submit.png 提交 "$kce" 74x30; button KCE5-submit-hover.png 提交 "$dark" 74x30
button KCE5-idear-cal.png 取消 'rgb(153,153,153)' 74x30; button KCE5-idear-cal-hover.png 取消 'rgb(120,120,120)' 74x30
# The message boxes' buttons of the pricing-program mode (normal, hover, pressed) and of the box
# pages (normal, hover): the first choice in colour, the second in grey. Pressed is darker than
# hover and its text sits a pixel lower, as if pushed in.
grey='rgb(153,153,153)'; greydark='rgb(120,120,120)'; greypressed='rgb(96,96,96)'
blue='rgb(60,157,246)';  bluedark='rgb(40,120,210)'
three() { # name text first-background [hover suffix] [pressed suffix] [normal suffix]
  local bg=$3 hover=${4:--hover} pressed=${5:--click} normal=${6:-}
  local bgdark=$dark bgpressed=$pressed_bg
  [ "$bg" = "$grey" ] && bgdark=$greydark && bgpressed=$greypressed
  button "$1$normal.png" "$2" "$bg"; button "$1$hover.png" "$2" "$bgdark"
  button "$1$pressed.png" "$2" "$bgpressed" 107x35 +1+1
}
pressed_bg=$pressed
three KCE5-savepro 保存 "$kce"
three KCE5-no-save 不保存 "$grey"
three KCE5-oksub 确定 "$kce" -hove
three KCE-Cal 继续计算 "$kce" -hover -clicked -normal
three KCE-Calcel 确认取消 "$grey" -hover -clicked -normal
button trysave.png 重新保存 "$blue";  button trysave-hover.png 重新保存 "$bluedark"
button qq-hover.png 联系客服 "$blue"; button qq-bluehover.png 联系客服 "$bluedark"
button qq-nol.png 联系客服 "$grey"
button waitsee.png 稍后查看 "$grey"; button waitsee-hover.png 稍后查看 "$greydark"
button see.png 立即查看 "$blue";      button see-hover.png 立即查看 "$bluedark"
# The loaded title's save button in that mode.
outlined() { # file background text
  convert -size 107x38 "xc:$2" -fill none -stroke white -draw "roundrectangle 1,1 105,36 4,4" -stroke none \
    -fill white -font "$font" -pointsize 13 -gravity center -annotate +0+0 "$3" "$1"
}
outlined KCE5-savezb.png "$kce" 保存指标;   outlined KCE5-savezb-select.png "$dark" 保存指标
outlined KCE5-editProj.png "$kce" 编辑工程; outlined KCE5-editProj-hover.png "$dark" 编辑工程
convert -size 99x42 xc:none -fill white -draw "polygon 4,30 16,10 28,30" -font "$font" -pointsize 16 \
  -gravity west -annotate +34+0 造价罗盘 KCE-titleLogo.png
