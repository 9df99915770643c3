#!/bin/bash
# Draws the index flows' plain images (committed; run again only to change them). Needs ImageMagick
# and a CJK font. Each flow has its colour: pricing orange, civil works green, rebar light blue.
set -euo pipefail
cd "$(dirname "$0")"
font=${KMX_IMAGE_FONT:-Noto-Sans-CJK-SC}
blue='rgb(60,157,246)';   dark='rgb(40,120,210)'
grey='rgb(153,153,153)';  greydark='rgb(120,120,120)'
val='rgb(251,176,64)';    valdark='rgb(226,140,30)'
cal='rgb(121,189,35)';    caldark='rgb(90,150,20)'
steel='rgb(153,205,253)'; steeldark='rgb(90,160,230)'
# The rebar next button in a full blue: in the pale flow colour it read as a disabled button.
steelnext='rgb(64,150,236)'; steelnextdark='rgb(36,110,196)'
pale='rgb(204,204,204)'
button() { # file size background text [points]
  convert -size "$2" "xc:$3" -fill white -font "$font" -pointsize "${5:-14}" -gravity center -annotate +0+0 "$4" "$1"
}
glyph() { # file size background colour draw
  convert -size "$2" "xc:$3" -stroke "$4" -strokewidth 2 -fill none -draw "$5" "$1"
}
# The message boxes' buttons (107 x 35): the first choice in blue, the second in grey.
button savepro.png 107x35 "$blue" 保存;          button savepro-hover.png 107x35 "$dark" 保存
button no-save.png 107x35 "$grey" 不保存;        button no-save-hover.png 107x35 "$greydark" 不保存
button IKnow.png 107x35 "$blue" 我知道了;        button IKnow-hover.png 107x35 "$dark" 我知道了
button newselect.png 107x35 "$blue" 重新选择;    button newselect-hover.png 107x35 "$dark" 重新选择
button confiromok.png 72x28 "$blue" 确定 12;     button confiromok-hover.png 72x28 "$dark" 确定 12
button calcelbtn-org.png 107x35 "$grey" 取消计算; button cancelbtn-mouse.png 107x35 "$greydark" 取消计算
button return-first.png 77x20 "$blue" "< 返回首页" 10; button return-first-hover.png 77x20 "$dark" "< 返回首页" 10
# The loaded title's save button, outlined on the blue title: save the indices, then edit the project.
outlined() { # file background text
  convert -size 107x38 "xc:$2" -fill none -stroke white -draw "roundrectangle 1,1 105,36 4,4" -stroke none \
    -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 "$3" "$1"
}
outlined savezb.png "$blue" 保存指标;   outlined savezb-select.png "$dark" 保存指标
outlined editProj.png "$blue" 编辑工程; outlined editProj-hover.png "$dark" 编辑工程
# The next buttons (109 x 139): a round arrow over the words.
next() { # file colour
  convert -size 109x139 xc:none -fill "$2" -draw "roundrectangle 0,0 108,138 8,8" -fill white \
    -draw "circle 54,52 54,22" -fill "$2" -draw "polygon 42,36 70,52 42,68" -fill white \
    -font "$font" -pointsize 16 -gravity south -annotate +0+22 下一步 "$1"
}
next next-1-jijia.png "$val";  next next-2-jijia.png "$valdark"
next cal-1step.png "$cal";     next cal-1hoverstep.png "$caldark"
next steel-next.png "$steelnext"; next stell-next2.png "$steelnextdark"
# The confirm pages: a plain background, the page's step badge and its help mark.
convert -size 64x64 xc:white -fill none -stroke 'rgb(230,230,230)' -draw "rectangle 0,0 63,63" treeframe-back.png
badge() { # file colour text
  convert -size 26x26 xc:none -fill "$2" -draw "circle 13,13 13,1" -fill white -font DejaVu-Sans-Bold \
    -pointsize 14 -gravity center -annotate +0+0 "$3" "$1"
}
badge val_1copy.png "$val" 1; badge val-2copy.png "$val" 2; badge stell-1copy.png "$blue" 1
convert -size 15x15 xc:none -fill "$blue" -draw "circle 7,7 7,0" -fill white -font DejaVu-Sans-Bold \
  -pointsize 11 -gravity center -annotate +0+0 "?" val-.png
bubble() { # file size text points lines...
  local file=$1 size=$2 pts=$3; shift 3
  local w=${size%x*} h=${size#*x} text
  text=$(printf '%s\n' "$@")
  convert -size "$size" xc:none -fill 'rgb(255,246,230)' -stroke "$val" -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 6,6" \
    -stroke none -fill 'rgb(226,120,30)' -font "$font" -pointsize "$pts" -gravity center -annotate +0+0 "$text" "$file"
}
bubble prompt.png 444x51 12 "请填写建筑面积：没有建筑面积无法计算造价指标"
bubble promp-double.png 307x74 12 "请填写建筑面积" "没有建筑面积无法计算造价指标"
# The fact editors: drop-down arrows, status marks and the list's scroll handle.
convert -size 28x30 xc:white -fill "$blue" -draw "polygon 9,12 19,12 14,18" compare-xia.png
convert -size 28x30 xc:white -fill "$dark" -draw "polygon 9,12 19,12 14,18" compare-xia-hover.png
convert -size 28x30 'xc:rgb(241,241,242)' -fill 'rgb(181,181,181)' -draw "polygon 9,12 19,12 14,18" compare-xia-noedit.png
convert -size 9x7 xc:none -fill "$blue" -draw "polygon 0,0 8,0 4,6" pull-blue.png
convert -size 9x7 xc:none -fill 'rgb(181,181,181)' -draw "polygon 0,0 8,0 4,6" pull-gray.png
mark() { # file colour
  convert -size 15x15 xc:none -fill "$2" -draw "circle 7,7 7,0" -stroke white -strokewidth 2 -fill none \
    -draw "polyline 3,7 6,10 11,4" "$1"
}
mark yes-blue.png "$blue"; mark yes-gray.png 'rgb(181,181,181)'
convert -size 15x15 xc:none -fill 'rgb(255,68,0)' -draw "circle 7,7 7,0" -fill white -font DejaVu-Sans-Bold \
  -pointsize 11 -gravity center -annotate +0+0 "!" infolose.png
# The floor table's fill cursor: a plus with a light rim.
convert -size 17x17 xc:none -stroke white -strokewidth 4 -draw "line 8,1 8,15 line 1,8 15,8" \
  -stroke 'rgb(51,51,51)' -strokewidth 2 -draw "line 8,1 8,15 line 1,8 15,8" +.png
convert -size 10x159 xc:none -fill "$pale" -draw "roundrectangle 2,0 7,158 3,3" xiala-bar.png
glyph editDlg-close.png 19x19 none 'rgb(89,89,89)' "line 5,5 14,14 line 14,5 5,14"
convert -size 30x30 xc:none -fill "$val" -draw "circle 15,15 15,1" -fill white -font DejaVu-Sans-Bold \
  -pointsize 20 -gravity center -annotate +0+0 "!" n_icon.png
# The progress bar: the flow's logo and its two step marks (a number while waiting or running,
# a tick when done).
logo() { # file colour word
  convert -size 57x57 xc:none -fill "$2" -draw "roundrectangle 0,0 56,56 10,10" -fill white -font "$font" \
    -pointsize 28 -gravity center -annotate +0+0 "$3" "$1"
}
logo valuationbutton.png "$val" 价; logo calubuttont.png "$cal" 土; logo steelbtns.png "$steel" 钢
step() { # file colour text
  convert -size 43x26 xc:none -fill "$2" -draw "roundrectangle 0,0 42,25 12,12" -fill white -font DejaVu-Sans-Bold \
    -pointsize 14 -gravity center -annotate +0+0 "$3" "$1"
}
tick() { # file colour
  convert -size 43x26 xc:none -fill "$2" -draw "roundrectangle 0,0 42,25 12,12" -stroke white -strokewidth 3 \
    -fill none -draw "polyline 14,13 19,18 29,8" "$1"
}
step val-1.png "$val" 1;   tick val-2.png "$val";   step val-20.png "$pale" 2; tick val-21.png "$val"
tick val-ok.png "$cal"
step cal-1.png "$cal" 1;   tick cal-11.png "$cal";  tick cal-12.png "$caldark"
step steel-1.png "$steel" 1; tick steel-2.png "$steel"; tick steel-3.png "$steeldark"
# The pricing result page: the title's icons, the three view buttons and the three cards.
convert -size 17x18 xc:none -fill "$val" -draw "rectangle 2,0 14,17" -stroke white -draw "line 5,5 11,5 line 5,9 11,9 line 5,13 9,13" JijiaIcon.png
convert -size 11x12 xc:none -fill 'rgb(33,163,102)' -draw "rectangle 0,0 10,11" -stroke white -draw "line 3,3 7,8 line 7,3 3,8" ExportExcel.png
# The main view's icon holds its number: a ring with the view's sign small at its foot, clear of
# the number in the middle.
title() { # file draw (in a 72 x 72 frame centred on 36,36)
  convert -size 84x78 xc:none -fill none -stroke 'rgba(255,255,255,0.75)' -strokewidth 3 -draw "circle 42,39 42,4" \
    -stroke white -strokewidth 8 -draw "stroke-linejoin round translate 30.5,49 scale 0.32,0.32 $2" "$1"
}
title ExaminationTitle.png "polyline 24,40 36,52 60,28"
title ProgarmTitle.png "line 36,18 36,40 line 36,50 36,54"
title IndexItem.png "line 22,52 22,42 line 32,52 32,30 line 42,52 42,36 line 52,52 52,22"
# A side view's button: a disc with the view's sign, ending above the number and text under it;
# the pointed-at form is white with a darker sign.
view() { # file disc sign draw
  convert -size 72x72 xc:none -fill "$2" -draw "circle 36,30 36,2" -stroke "$3" -strokewidth 3 -fill none \
    -draw "stroke-linejoin round translate 6.1,0.1 scale 0.83,0.83 $4" "$1"
}
exam="polyline 20,37 31,48 52,26"
problem="line 36,18 36,40 line 36,50 36,54"
index="line 22,52 22,42 line 32,52 32,30 line 42,52 42,36 line 52,52 52,22"
view ZhdjNormal.png 'rgb(234,244,254)' "$blue" "$exam";            view ZhdjEnter.png white "$dark" "$exam"
view ProgramItemNormal.png 'rgb(234,244,254)' "$blue" "$problem";  view ProgramItemEnter.png white "$dark" "$problem"
view IndexResultNormal.png 'rgb(234,244,254)' "$blue" "$index";    view IndexResultEnter.png white "$dark" "$index"
card() { # file background foreground draw
  convert -size 122x125 xc:none -fill "$2" -draw "roundrectangle 0,0 121,124 10,10" -stroke "$3" -strokewidth 6 \
    -fill none -draw "$4" "$1"
}
section="polygon 61,22 96,92 26,92 line 61,46 61,70 line 61,78 61,82"
comprice="circle 55,55 55,25 line 77,77 98,98"
result="line 30,98 30,70 line 50,98 50,46 line 70,98 70,58 line 90,98 90,30"
card SectionNormal.png 'rgb(255,240,230)' 'rgb(255,120,60)' "$section"
card SectionEnter.png 'rgb(255,120,60)' white "$section"
card ComPriceNormal.png 'rgb(255,246,230)' "$val" "$comprice"
card ComPriceEnter.png "$val" white "$comprice"
card ResultNormal.png 'rgb(234,244,254)' "$blue" "$result"
card ResultEnter.png "$blue" white "$result"
convert -size 224x67 xc:none -fill 'rgb(234,244,254)' -stroke "$blue" -draw "roundrectangle 0,8 223,66 6,6" \
  -draw "polygon 104,9 112,0 120,9" -stroke none -draw "rectangle 105,8 119,10" ResultMessage.png
