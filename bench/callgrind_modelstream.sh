#!/bin/bash
# Instruction counts of the binary model load under callgrind, each in a fresh process as the
# "load-fresh" cases run, for when the machine is too noisy for times: the engine's load
# (loadFromDevice) beside SQLite reading the same rows from its file and copying it into
# ":memory:" (the timed work of each side); writing the files is not counted.
# Usage: bench/callgrind_modelstream.sh [bench build folder, default build-bench] [records, default 1000000]
set -euo pipefail
build=${1:-build-bench}
records=${2:-1000000}
program=$build/bin/bench_modelstream
[ -x "$program" ] || { echo "build $program first (make bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$program" --write-model "$out/model.ktb2" "$records"
"$program" --write-sqlite "$out/model.sqlite" "$records"
count() { # kind, file, functions counted...
    local kind=$1 input=$2 file="$out/$1.out" toggles=()
    shift 2
    for f in "$@"; do toggles+=(--toggle-collect="$f"); done
    valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no "${toggles[@]}" \
        "$program" --load-once "$kind" "$input" "$records" >/dev/null 2>&1
    awk '/^(summary|totals):/ {print $2; exit}' "$file"
}
e=$(count engine "$out/model.ktb2" '*CKTBModelStreamBuilder2::loadFromDevice*')
# The file read is the whole of its function; the copy's check afterwards scans the rows again
# and is not timed, so only the copy is counted.
s=$(count sqlite "$out/model.sqlite" '*runOnce*')
m=$(count sqlite-memory "$out/model.sqlite" sqlite3_open_v2 sqlite3_open sqlite3_backup_init sqlite3_backup_step \
    sqlite3_backup_finish)
printf "%-34s %16s %16s %8s\n" "fresh load ($records records)" "engine Ir" "peer Ir" "ratio"
printf "%-34s %16s %16s %8.2f\n" "engine / sqlite" "$e" "$s" "$(echo "$e / $s" | bc -l)"
printf "%-34s %16s %16s %8.2f\n" "engine / sqlite-memory" "$e" "$m" "$(echo "$e / $m" | bc -l)"
