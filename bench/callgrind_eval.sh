#!/bin/bash
# Instruction counts of the expression and recalculation benchmarks under callgrind, for when
# the machine is too noisy for times. Expression: instructions per evaluation of the 20-node
# expression on both sides, from two runs of different lengths (so set-up cancels out).
# Recalculation: instructions per dependent record of one master change (only the changes are
# counted), at 100 dependents for 100k and 1M records.
# Usage: bench/callgrind_eval.sh [bench build folder, default build-bench]
set -euo pipefail
build=${1:-build-bench}
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
total() { awk '/^(summary|totals):/ {print $2; exit}' "$1"; }

expr=$build/bin/bench_expr
if [ -x "$expr" ]; then
    evals() { # side, evaluations
        local file="$out/expr-$1-$2.out"
        KXP_BENCH_EVAL_COUNT=$2 KXP_BENCH_PARSE_COUNT=1 valgrind --tool=callgrind --callgrind-out-file="$file" \
            --collect-atstart=no --toggle-collect="*BM_${3}Evaluate*" \
            "$expr" --benchmark_filter="^$1:evaluate(/|$)" >/dev/null 2>&1
        total "$file"
    }
    printf "%-24s %12s\n" "expression" "Ir/evaluation"
    for side in engine muparser; do
        name=Engine; [ $side = muparser ] && name=MuParser
        a=$(evals $side 20000 $name); b=$(evals $side 120000 $name)
        printf "%-24s %12.1f\n" "$side" "$(echo "($b - $a) / 100000" | bc -l)"
    done
fi

recalc=$build/bin/bench_recalc
if [ -x "$recalc" ]; then
    printf "%-24s %12s %12s\n" "recalculation" "iterations" "Ir/dependent"
    for records in 100000 1000000; do
        file="$out/recalc-$records.out"
        KTB_BENCH_REPETITIONS=1 valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
            --toggle-collect='*changeMaster*' "$recalc" --benchmark_filter="^BM_OneMasterChange/$records/100\$" \
            --benchmark_min_time=1 >/dev/null 2>&1
        # Every run of the benchmark is counted, not only the last one it prints.
        iterations=$(awk '/^c?fn=\([0-9]+\) .*changeMaster/ {match($0, /\([0-9]+\)/); id = substr($0, RSTART, RLENGTH)}
            /^cfn=/ {c = id != "" && index($0, "cfn=" id) == 1; next}
            c && /^calls=/ {split($0, a, /[= ]/); n += a[2]; c = 0}
            END {print n}' "$file")
        ir=$(total "$file")
        printf "%-24s %12s %12.0f\n" "$records records" "$iterations" "$(echo "$ir / $iterations / 100" | bc -l)"
    done
fi
