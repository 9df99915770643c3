#!/bin/bash
# Instruction counts of the XML model loads under callgrind, for when the machine is too noisy
# for times: the engine's load (readModel) beside the bare pull-reader pass, over the plain and
# the compressed form; building and saving the model is not counted (the bare pass runs after
# an uncounted engine load, which builds the files). Each case runs the three iterations of its
# benchmark, so the counts compare as they stand.
# Usage: bench/callgrind_modelxml.sh [bench build folder, default build-bench] [records, default 20000]
set -euo pipefail
build=${1:-build-bench}
records=${2:-20000}
program=$build/bin/bench_modelxml
[ -x "$program" ] || { echo "build $program first (make bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() { # side, form
    local side=$1 form=$2 file="$out/$1-$2.out" toggle='*CKTBModelSAXReader::readModel*' filter="^engine:load/$form/"
    if [ "$side" = qxmlstreamreader ]; then
        toggle='*BM_BareQXmlStreamReader*'
        filter="^(engine|qxmlstreamreader):load/$form/"
    fi
    KTB_XML_BENCH_RECORDS=$records valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
        --toggle-collect="$toggle" "$program" --benchmark_filter="$filter" >/dev/null 2>&1
    awk '/^(summary|totals):/ {print $2; exit}' "$file"
}
printf "%-30s %16s %16s %8s\n" "case ($records records)" "engine Ir" "bare Ir" "ratio"
for form in 0 1; do
    name=plain
    [ "$form" = 1 ] && name=compressed
    e=$(count engine $form)
    q=$(count qxmlstreamreader $form)
    printf "%-30s %16s %16s %8.2f\n" "load/$form ($name)" "$e" "$q" "$(echo "$e / $q" | bc -l)"
done
