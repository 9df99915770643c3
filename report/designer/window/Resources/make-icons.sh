#!/bin/bash
# Draws the designer window's action icons (committed; run again only to change them). Needs
# ImageMagick. Every picture is 16 by 16; ImageMagick puts pixel centres on whole coordinates,
# so a 1-pixel stroke sits on whole numbers and a 2-pixel one between them.
set -euo pipefail
cd "$(dirname "$0")"

INK='rgb(64,64,64)'
BLUE='rgb(40,110,190)'
LBLUE='rgb(170,205,240)'
RED='rgb(200,50,40)'
GREEN='rgb(40,150,60)'
YELLOW='rgb(235,180,40)'
LYELLOW='rgb(250,225,130)'
GREY='rgb(160,160,160)'
LGREY='rgb(215,215,215)'
PAPER='rgb(255,255,255)'

draw() { # file mvg [format]
  # No time chunks, so drawing again changes only what the drawing changes.
  convert -size 16x16 xc:none -draw "$2" -define png:exclude-chunks=date,time "${3:-PNG32}:$1"
}

# A sheet of paper with a folded corner, and a few text lines on it.
PAGE="stroke $INK stroke-width 1 fill $PAPER path 'M 2,0 L 10,0 L 13,3 L 13,15 L 2,15 Z'
      fill $LGREY path 'M 10,0 L 10,3 L 13,3 Z'"
LINES="stroke $GREY line 4,6 11,6 line 4,8 11,8 line 4,10 9,10"

# A floppy disk.
DISK="stroke $INK stroke-width 1 fill $BLUE path 'M 1,1 L 12,1 L 14,3 L 14,14 L 1,14 Z'
      fill $PAPER rectangle 3,1 11,6 stroke none fill $BLUE rectangle 8,2 10,5
      stroke $INK fill $LGREY rectangle 4,9 11,14"

# --- file actions
draw smallOpen.png "stroke $INK stroke-width 1 fill $YELLOW
  path 'M 0,3 L 5,3 L 6,4 L 12,4 L 12,13 L 0,13 Z'
  fill $LYELLOW path 'M 3,7 L 15,7 L 12,13 L 0,13 Z'"
draw smallSave.png "$DISK"
draw smallSaveAsFile.png "$DISK stroke none fill $RED polygon 9,13 15,7 16,8 10,14 8,15
  stroke $INK stroke-width 1 fill none line 8,15 9,14"
# The report's name: a label tag with its string hole.
draw smallThemes.png "stroke $INK stroke-width 1 fill $LYELLOW
  path 'M 1,1 L 8,1 L 15,8 L 8,15 L 1,8 Z'
  fill $PAPER circle 5,5 6,5 stroke $BLUE line 7,9 10,9 line 6,11 9,11"
# Leaving: an open door, with a green arrow out (saved) or a red cross (not saved).
DOOR="stroke $INK stroke-width 1 fill $LGREY rectangle 1,0 9,15
      fill rgb(170,120,70) path 'M 1,0 L 6,2 L 6,15 L 1,15 Z'
      stroke none fill $INK rectangle 5,8 5,9"
draw smallExit.png "$DOOR stroke none fill $GREEN rectangle 8,7 12,9 polygon 12,4 16,8 12,12"
draw smallExitWithoutSave.png "$DOOR stroke $RED stroke-width 2 line 9.5,6.5 14.5,11.5 line 14.5,6.5 9.5,11.5"

# --- clipboard actions
draw smallcut.png "stroke $INK stroke-width 1.3 fill none line 5,1 10,11 line 11,1 5,11
  stroke $RED stroke-width 1.6 circle 4,12 6.3,12 circle 12,12 14.3,12"
draw smallcopy.png "stroke $INK stroke-width 1 fill $PAPER rectangle 1,0 9,10
  stroke $GREY line 3,3 7,3 line 3,5 7,5 line 3,7 6,7
  stroke $INK fill $PAPER rectangle 6,5 14,15
  stroke $BLUE line 8,8 12,8 line 8,10 12,10 line 8,12 11,12"
draw smallpaste.png "stroke $INK stroke-width 1 fill rgb(190,140,80) rectangle 1,1 11,14
  fill $LGREY rectangle 4,0 8,3
  fill $PAPER rectangle 6,5 14,15
  stroke $BLUE line 8,8 12,8 line 8,10 12,10 line 8,12 11,12"
draw smallfind.png "stroke $INK stroke-width 1 fill $LBLUE circle 6,6 11,6
  stroke rgb(120,80,40) stroke-width 3 line 10,10 14,14"
draw smallreplace.png "stroke $INK stroke-width 1 fill $LBLUE rectangle 0,0 6,6
  fill $LYELLOW rectangle 9,9 15,15
  stroke $GREEN stroke-width 1 fill none path 'M 10,3 Q 13,3 13,7'
  stroke none fill $GREEN polygon 10,6 15,6 13,9
  stroke $BLUE stroke-width 1 fill none path 'M 6,12 Q 3,12 3,9'
  stroke none fill $BLUE polygon 0,9 5,9 3,6"
draw smallUndo.png "stroke $BLUE stroke-width 2 fill none path 'M 4,7 L 10,7 Q 14,7 14,10 Q 14,14 10,14 L 7,14'
  stroke none fill $BLUE polygon 0,7 5,2 5,12"
draw smallRedo.png "stroke $BLUE stroke-width 2 fill none path 'M 12,7 L 6,7 Q 2,7 2,10 Q 2,14 6,14 L 9,14'
  stroke none fill $BLUE polygon 15,7 10,2 10,12"

# --- report actions
draw smallpagesetup.png "$PAGE stroke none fill $LBLUE rectangle 5,6 11,13
  push graphic-context stroke $BLUE stroke-dasharray 1 1 fill none rectangle 4,5 11,13 pop graphic-context"
# Options: a sheet with two ticked boxes (drawn as an icon file).
OPTIONS="$PAGE stroke $INK fill $PAPER rectangle 4,4 7,7 rectangle 4,10 7,13
  stroke $GREEN stroke-width 1.3 fill none polyline 4,5.8 6,7 8,3 polyline 4,11.8 6,13 8,9
  stroke $GREY stroke-width 1 line 9,6 11,6 line 9,12 11,12"
draw smallreportoption.png "$OPTIONS"
# The property panel: a title bar over rows of names and values.
PANEL="stroke $INK stroke-width 1 fill $PAPER rectangle 0,0 15,15
  fill $BLUE rectangle 0,0 15,3
  stroke $LGREY line 1,6 15,6 line 1,9 15,9 line 1,12 15,12 line 6,4 6,15
  stroke none fill $GREY rectangle 2,5 5,5 rectangle 2,8 4,8 rectangle 2,11 5,11 rectangle 2,14 4,14
  fill $BLUE rectangle 8,5 13,5 rectangle 8,8 12,8 rectangle 8,11 13,11 rectangle 8,14 11,14"
draw smallpropertiepanel.png "$PANEL"
draw edit_parameters.png "stroke $INK stroke-width 1 fill $PAPER rectangle 0,2 12,13
  stroke $GREY fill $PAPER rectangle 2,4 10,7 rectangle 2,9 10,12
  stroke none fill $BLUE rectangle 3,5 3,7 rectangle 3,10 3,12
  fill $YELLOW stroke $INK polygon 9,14 15,5 16,6 10,15 8,16"
draw smallpagedesign.png "stroke $INK stroke-width 1 fill $PAPER rectangle 0,0 15,15
  fill $LBLUE rectangle 0,0 15,4 fill $LYELLOW rectangle 0,11 15,15
  stroke $GREY line 5,5 5,11 line 10,5 10,11 line 1,8 15,8"
# The cell background: a paint bucket pouring beside a filled bar.
draw smallColorButton.png "stroke $INK stroke-width 1 fill $LGREY
  path 'M 2,6 L 7,1 L 12,6 L 7,11 Z'
  fill none path 'M 5,4 Q 5,0 8,0'
  stroke none fill $BLUE path 'M 12,6 Q 15,9 14,11 Q 12,10 12,6 Z'
  fill $YELLOW rectangle 0,13 16,16"
# The page background: a sheet tinted with a faint diagonal mark.
draw smallPageColor.png "$PAGE stroke none fill $LYELLOW path 'M 3,1 L 10,1 L 10,4 L 13,4 L 13,15 L 3,15 Z'
  stroke rgb(210,160,60) stroke-width 1 line 4,12 11,5"
CYLINDER="stroke $INK stroke-width 1 fill $LBLUE path 'M 1,3 L 1,12 Q 6,15 11,12 L 11,3 Z'
          fill $BLUE ellipse 6,3 5,2 0,360
          fill none stroke $INK path 'M 1,7 Q 6,10 11,7'"
draw smallObserveDataSource.png "$CYLINDER stroke $INK stroke-width 1 fill $PAPER ellipse 11,12 4,2.7 0,360
  stroke none fill $INK circle 11,12 12.8,12"
draw smallReferToKTB32.png "$CYLINDER stroke none fill $GREEN rectangle 8,11 12,13 polygon 12,8 16,12 12,16"
draw smallPreview.png "$PAGE $LINES stroke $INK stroke-width 1.3 fill $LBLUE circle 9,10 12,10
  stroke rgb(120,80,40) stroke-width 2 line 11,12 15,16"

# --- font tool bar
# A capital letter drawn as an outline path, shared by the font colour button and the style actions.
draw smallcolor.png "stroke none fill $INK path 'M 6,1 L 9,1 L 14,12 L 11.8,12 L 10.8,9 L 5.2,9 L 4.2,12 L 2,12 Z M 5.9,7 L 10.1,7 L 8,2.8 Z'
  fill $RED rectangle 1,13 14,15"
draw smalltextbold.png "stroke none fill $INK path 'M 3,1 L 9,1 Q 13,1 13,4 Q 13,6 11,7.4 Q 14,8.3 14,11 Q 14,15 9,15 L 3,15 Z
  M 6,3 L 6,6 L 8.7,6 Q 10,6 10,5 Q 10,3 8.7,3 Z M 6,9 L 6,12 L 9,12 Q 10.8,12 10.8,10.75 Q 10.8,9 9,9 Z'"
draw smalltextitalic.png "stroke none fill $INK polygon 7,1 13,1 12.6,2 11,2 8.4,13 10,13 9.6,15 3.6,15 4,13 5.6,13 8.2,2 6.6,2"
draw smalltextunder.png "stroke $INK stroke-width 2 fill none path 'M 4,1 L 4,8 Q 4,12 8,12 Q 12,12 12,8 L 12,1'
  stroke none fill $INK rectangle 2,14 14,15"
draw smallstrikethrough.png "stroke $INK stroke-width 2 fill none
  path 'M 12,3 Q 10,1 8,1 Q 4,1 4,4.2 Q 4,7 8,7.6 Q 12,8.4 12,11 Q 12,15 8,15 Q 5,15 3,12'
  stroke $RED stroke-width 1 line 1,8 15,8"

# --- frame lines: a cell block with dotted guides; the named edges are drawn solid.
# Dotted guides, every other pixel along the block's edges and middle lines.
GUIDES="fill $GREY"
for i in 1 3 5 7 9 11 13; do
  GUIDES="$GUIDES point $i,1 point $i,14 point 1,$i point 14,$i point $i,8 point 8,$i"
done
EDGE="stroke black stroke-width 1 fill none"
draw border.png "$GUIDES"
draw border_left.png "$GUIDES $EDGE line 1,1 1,14"
draw border_right.png "$GUIDES $EDGE line 14,1 14,14"
draw border_top.png "$GUIDES $EDGE line 1,1 14,1"
draw border_bottom.png "$GUIDES $EDGE line 1,14 14,14"
draw border_out.png "$GUIDES $EDGE rectangle 1,1 14,14"
draw border_bold.png "$GUIDES stroke black stroke-width 2 fill none rectangle 1.5,1.5 13.5,13.5"
draw border_all.png "$EDGE rectangle 1,1 14,14 line 8,1 8,14 line 1,8 14,8"
draw border_diagonal1.png "$EDGE rectangle 1,1 14,14 stroke $BLUE line 2,2 14,14"
draw border_diagonal2.png "$EDGE rectangle 1,1 14,14 stroke $BLUE line 14,2 2,14"

# --- cell style
draw cellLinewrap.png "stroke $INK stroke-width 1 fill none line 0,2 15,2 line 0,13 7,13
  stroke $BLUE stroke-width 1 path 'M 1,7 L 11,7 Q 14,7 14,10.25 Q 14,13 11,13 L 10,13'
  stroke none fill $BLUE polygon 8,13 11,10 11,16"
draw cellautostretch.png "stroke $INK stroke-width 1 fill $PAPER rectangle 3,3 12,12
  stroke $BLUE stroke-width 1 line 1,8 15,8 stroke none fill $BLUE polygon 0,8 3,5 3,11 polygon 16,8 12,5 12,11"

# --- alignment: text lines set against an edge or centred
ROWS() { # left edges and right edges of four rows
  echo "stroke $INK stroke-width 1 fill none line $1,2 $2,2 line $3,6 $4,6 line $1,10 $2,10 line $3,14 $4,14"
}
draw smallalignleft.png "$(ROWS 1 15 1 10)"
draw smallcenter.png "$(ROWS 1 15 4 12)"
draw smallalignright.png "$(ROWS 1 15 6 15)"
draw smalljustify.png "$(ROWS 1 15 1 15)"
# Vertical: a cell with a block of text at its top, middle or bottom (or spread over its height).
VBOX="stroke $GREY stroke-width 1 fill none rectangle 0,0 15,15 stroke $INK stroke-width 1"
draw smallaligntop.png "$VBOX line 3,3 13,3 line 3,6 10,6"
draw smallvcenter.png "$VBOX line 3,6 13,6 line 3,9 10,9"
draw smallalignbottom.png "$VBOX line 3,10 13,10 line 3,13 10,13"
draw smallvjustify.png "$VBOX line 3,3 13,3 line 3,8 13,8 line 3,13 13,13"

# --- rows and columns: a small table; the affected row or column is tinted, with a sign.
TABLE="stroke $INK stroke-width 1 fill $PAPER rectangle 0,0 15,15
       stroke $GREY line 1,5 15,5 line 1,10 15,10 line 5,1 5,15 line 10,1 10,15"
PLUS() { echo "stroke none fill $GREEN rectangle $(( $1 - 3 )),$(( $2 - 1 )) $(( $1 + 3 )),$(( $2 )) rectangle $(( $1 - 1 )),$(( $2 - 3 )) $(( $1 )),$(( $2 + 2 ))"; }
CROSS() { echo "stroke $RED stroke-width 2 fill none line $(( $1 - 3 )),$(( $2 - 3 )) $(( $1 + 3 )),$(( $2 + 3 )) line $(( $1 + 3 )),$(( $2 - 3 )) $(( $1 - 3 )),$(( $2 + 3 ))"; }
draw table_preinsert_row.png "$TABLE stroke none fill $LYELLOW rectangle 1,1 15,5 $(PLUS 8 3)"
draw table_afterinsert_row.png "$TABLE stroke none fill $LYELLOW rectangle 1,11 15,15 $(PLUS 8 13)"
draw table_preinsert_column.png "$TABLE stroke none fill $LYELLOW rectangle 1,1 5,15 $(PLUS 3 8)"
draw table_afterinsert_column.png "$TABLE stroke none fill $LYELLOW rectangle 11,1 15,15 $(PLUS 13 8)"
draw delete_row.png "$TABLE stroke none fill rgb(245,200,195) rectangle 1,6 15,10 $(CROSS 8 8)"
draw delete_column.png "$TABLE stroke none fill rgb(245,200,195) rectangle 6,1 10,15 $(CROSS 8 8)"
MOVE="stroke none fill $LBLUE"
draw table_column_left.png "$TABLE $MOVE rectangle 6,1 10,15 fill $BLUE rectangle 5,7 12,9 polygon 5,3 5,12 0,8"
draw table_column_right.png "$TABLE $MOVE rectangle 6,1 10,15 fill $BLUE rectangle 4,7 11,9 polygon 11,3 11,12 15,8"
draw table_row_up.png "$TABLE $MOVE rectangle 1,6 15,10 fill $BLUE rectangle 7,5 9,12 polygon 3,5 12,5 8,0"
draw table_row_down.png "$TABLE $MOVE rectangle 1,6 15,10 fill $BLUE rectangle 7,4 9,11 polygon 3,11 12,11 8,15"
# Merging: two cells whose arrows meet in one; splitting: arrows leaving the middle.
PAIR="stroke $INK stroke-width 1 fill $PAPER rectangle 0,3 15,12"
draw cellunite.png "$PAIR stroke none fill $BLUE polygon 1,5 6,8 1,11 polygon 15,5 10,8 15,11 fill $INK rectangle 7,4 8,12"
draw cellununite.png "$PAIR stroke $INK line 8,4 8,12 stroke none fill $BLUE polygon 6,5 1,8 6,11 polygon 9,5 14,8 9,11"

# The two panel icons the window names as icon files.
convert smallreportoption.png ICO:smallreportoption.ico
convert smallpropertiepanel.png ICO:smallpropertiepanel.ico
rm smallreportoption.png smallpropertiepanel.png
