#!/bin/bash
# Instruction counts of the query benchmark's cases under callgrind, for when the machine is too
# noisy for times: the engine's statement run with the reading of its result beside SQLite's
# prepare, steps and column reads, one iteration each; building the tables is not counted.
# Usage: bench/callgrind_query.sh [bench build folder, default build-bench] [rows, default 1000000]
set -euo pipefail
build=${1:-build-bench}
rows=${2:-1000000}
program=$build/bin/bench_query
[ -x "$program" ] || { echo "build $program first (make bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
names=("filter Qty > 900" "group by with Sum and Count" "distinct" "filter + order by")
count() { # side, statement
    local side=$1 s=$2 file="$out/$1-$2.out"
    local toggles=(--toggle-collect='*digestSqlite*' --toggle-collect='sqlite3_prepare_v2')
    [ "$side" = engine ] && toggles=(--toggle-collect='*executeSQL*' --toggle-collect='*digestEngine*')
    KTB_BENCH_REPETITIONS=1 valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no "${toggles[@]}" \
        "$program" --benchmark_filter="^$side:query/$rows/$s(/|$)" \
        --benchmark_min_time=0.000001 >/dev/null 2>&1
    awk '/^(summary|totals):/ {print $2; exit}' "$file"
}
printf "%-30s %16s %16s %8s\n" "case ($rows rows)" "engine Ir" "sqlite Ir" "ratio"
for s in 0 1 2 3; do
    e=$(count engine $s)
    q=$(count sqlite $s)
    printf "%-30s %16s %16s %8.2f\n" "${names[$s]}" "$e" "$q" "$(echo "$e / $q" | bc -l)"
done
