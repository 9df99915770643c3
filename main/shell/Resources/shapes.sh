# Shape helpers shared by the drawing scripts (sourced, not run). Each shape is painted white on
# black at eight times its size as a mask, laid in its colour over its background and scaled
# down, so small icons get smooth edges and holes that show the background.
# mask <size WxH> <background> <colour> <out> <-draw arguments in 8x coordinates...>
mask() {
  local size=$1 bg=$2 fg=$3 out=$4
  shift 4
  local big=$((${size%x*} * 8))x$((${size#*x} * 8))
  convert -size "$big" "xc:$bg" \( -size "$big" "xc:$fg" \( -size "$big" xc:black -fill white -stroke white "$@" \) \
    -alpha off -compose copy_opacity -composite \) -compose over -composite -resize "$size!" "$out"
}
# The centre and the radius that fits the shorter side, in 8x coordinates.
fit() { cx=$((${1%x*} * 4)); cy=$((${1#*x} * 4)); r=$(( (cx < cy ? cx : cy) )); }
# gear <size> <background> <colour> <out>: eight teeth round a hub hole.
gear() {
  fit "$1"
  local pts
  pts=$(awk -v cx=$cx -v cy=$cy -v r=$((r * 76 / 100)) 'BEGIN {
    n = 8; s = 2 * 3.14159265 / n; ri = r * 0.74
    for (i = 0; i < n; i++) {
      a = i * s
      split((a - 0.30 * s) " " (a - 0.16 * s) " " (a + 0.16 * s) " " (a + 0.30 * s), t, " ")
      for (k = 1; k <= 4; k++) { rr = (k == 1 || k == 4) ? ri : r
        printf "%.1f,%.1f ", cx + rr * cos(t[k]), cy + rr * sin(t[k]) }
    } }')
  local hole=$((r * 26 / 100))
  mask "$1" "$2" "$3" "$4" -draw "polygon $pts" -fill black -stroke black -draw "circle $cx,$cy $((cx + hole)),$cy"
}
# xmark <size> <background> <colour> <out> <share of the side it spans, %> <stroke in 8x pixels>
xmark() {
  local w=$((${1%x*} * 8)) h=$((${1#*x} * 8)) p=$(( (100 - $5) / 2 ))
  mask "$1" "$2" "$3" "$4" -strokewidth "$6" -draw 'stroke-linecap round' \
    -draw "line $((w * p / 100)),$((h * p / 100)) $((w * (100 - p) / 100)),$((h * (100 - p) / 100))" \
    -draw "line $((w * (100 - p) / 100)),$((h * p / 100)) $((w * p / 100)),$((h * (100 - p) / 100))"
}
# pencil <size> <background> <colour> <out>: a pencil lying from the lower left to the upper right,
# its point, its body and its cap apart.
pencil() {
  fit "$1"
  mask "$1" "$2" "$3" "$4" -draw "$(awk -v cx=$cx -v cy=$cy -v r=$r 'BEGIN {
    # Along the pencil d = (1,-1)/sqrt2, across it n = (1,1)/sqrt2; the point lies at -0.8r.
    k = 0.7071; w = 0.22 * r
    split("-0.80 -0.45 -0.40 0.42 0.50 0.80", at, " ")
    for (i = 1; i <= 6; i++) { px[i] = cx + at[i] * r * k; py[i] = cy - at[i] * r * k }
    printf "polygon %.1f,%.1f %.1f,%.1f %.1f,%.1f ", px[1], py[1], px[2] + w * k, py[2] + w * k, px[2] - w * k, py[2] - w * k
    printf "polygon %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f ", px[3] + w * k, py[3] + w * k, px[4] + w * k, py[4] + w * k, px[4] - w * k, py[4] - w * k, px[3] - w * k, py[3] - w * k
    printf "polygon %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f", px[5] + w * k, py[5] + w * k, px[6] + w * k, py[6] + w * k, px[6] - w * k, py[6] - w * k, px[5] - w * k, py[5] - w * k
  }')"
}
# key <size> <background> <colour> <out>: a ring bow and a bit with two teeth.
key() {
  local w=$((${1%x*} * 8)) h=$((${1#*x} * 8))
  mask "$1" "$2" "$3" "$4" -fill none -strokewidth $((h / 7)) -draw "circle $((w * 28 / 100)),$((h / 2)) $((w * 46 / 100)),$((h / 2))" \
    -fill white -strokewidth 1 -draw "rectangle $((w * 45 / 100)),$((h * 43 / 100)) $((w * 95 / 100)),$((h * 57 / 100))" \
    -draw "rectangle $((w * 70 / 100)),$((h * 57 / 100)) $((w * 78 / 100)),$((h * 72 / 100))" \
    -draw "rectangle $((w * 85 / 100)),$((h * 57 / 100)) $((w * 95 / 100)),$((h * 76 / 100))"
}
# power <size> <background> <colour> <out>: a ring open at the top and the bar through its gap.
power() {
  fit "$1"
  local ro=$((r * 62 / 100))
  mask "$1" "$2" "$3" "$4" -fill none -strokewidth $((r / 6)) -draw 'stroke-linecap round' \
    -draw "arc $((cx - ro)),$((cy - ro + r / 12)) $((cx + ro)),$((cy + ro + r / 12)) 300,600" \
    -draw "line $cx,$((cy - r * 72 / 100)) $cx,$((cy - r / 10))"
}
# compass <size> <background> <colour> <out>: the product's mark, a compass star (long north and
# south points, short east and west ones) in a ring; below 16 pixels the star alone.
compass() {
  fit "$1"
  local ring=()
  [ "$r" -ge 64 ] && ring=(-fill none -strokewidth $((r / 8)) -draw "circle $cx,$cy $((cx + r * 90 / 100)),$cy") && r=$((r * 70 / 100))
  local l=$((r * 96 / 100)) s=$((r * 40 / 100)) w=$((r * 20 / 100))
  mask "$1" "$2" "$3" "$4" "${ring[@]}" -fill white -strokewidth 1 \
    -draw "polygon $cx,$((cy - l)) $((cx + w)),$((cy - w)) $((cx + s)),$cy $((cx + w)),$((cy + w)) $cx,$((cy + l)) $((cx - w)),$((cy + w)) $((cx - s)),$cy $((cx - w)),$((cy - w))" \
    -fill black -stroke black -draw "circle $cx,$cy $((cx + w / 2)),$cy"
}
