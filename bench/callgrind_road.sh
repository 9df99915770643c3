#!/bin/bash
# Instruction counts of the main road's pairs under callgrind, for when the machine is too noisy
# for times: each side's timed work alone (--toggle-collect on its entry points), per iteration,
# and the ratio engine / peer.
#   civil       bench_extractor_civil: the calculator's steps against the two GROUP BY queries
#   compare     bench_compare_export: the workbook export against the libxlsxwriter workbook
#   bid         bench_interchange_bid: gDoXMLFileToKTB and gExportKTBToXML against the 21 model loads
#   road        bench_kce5_road: the realistic reply's road (its steps, without the first
#               iteration's check of the bodies) against the 21 model loads
#   xml         bench_interchange_xml: LoadXMLDocument against pugixml's load_file of the same file
# Usage: bench/callgrind_road.sh [bench build folder, default build-bench] [cases, default all]
set -euo pipefail
build=${1:-build-bench}
cases=${2:-civil compare bid road xml}
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
bin=$(cd "$build/bin" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions of one run: the program's own file (a forked child of the peak-memory helper
# writes files of its own, which are left out).
count() { # name, program, filter, toggles...
    local name=$1 program=$2 filter=$3
    shift 3
    local toggles=()
    for t in "$@"; do toggles+=("--toggle-collect=$t"); done
    (cd "$bin" && KTB_BENCH_REPETITIONS=1 valgrind --tool=callgrind --callgrind-out-file="$out/$name.%p.out" \
        --collect-atstart=no "${toggles[@]}" "./$program" --benchmark_filter="$filter" >"$out/$name.log" 2>&1)
    local first
    first=$(ls -tr "$out/$name".*.out | head -1)
    awk '/^(summary|totals):/ {print $2; exit}' "$first"
}
# Calls of a function in the run's own file: the callers' counts above its entry.
calls() { # name, function
    local first
    first=$(ls -tr "$out/$1".*.out | head -1)
    callgrind_annotate --inclusive=yes --tree=caller "$first" 2>/dev/null |
        awk -v f="$2" '
            /^ *[0-9,]+ .*  < / {match($0, /\(([0-9,]+)x\)/); s = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", s); group += s; next}
            /^ *[0-9,]+ .*  \*  / {if (index($0, f)) n += group; group = 0; next}
            {group = 0}
            END {print n + 0}'
}
line() { # case, engine Ir per iteration, peer Ir per iteration
    printf "%-24s %16.0f %16.0f %8.2fx\n" "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}
printf "%-24s %16s %16s %9s\n" "case" "engine Ir/it" "peer Ir/it" "ratio"

for c in $cases; do
    case $c in
    civil)
        e=$(count civil-engine bench_extractor_civil '^engine:' 'TKmxIndexCalculator::DimensionMap*' \
            'TKmxIndexCalculator::ParameterMap*' 'TKmxIndexCalculator::SummaryValues*' \
            'TKmxIndexCalculator::FormworkValues*' 'TKmxIndexCalculator::PivotTables*')
        en=$(calls civil-engine 'TKmxIndexCalculator::PivotTables')
        p=$(count civil-peer bench_extractor_civil '^sqlite:' '*sumAll*')
        pn=$(calls civil-peer 'sumAll')
        # Two queries per iteration.
        line civil_V_F_T "$(echo "$e / $en" | bc -l)" "$(echo "$p / ($pn / 2)" | bc -l)"
        ;;
    compare)
        e=$(count compare-engine bench_compare_export '^engine:' 'KExportCompareResult::exportTo*')
        en=$(calls compare-engine 'KExportCompareResult::exportTo')
        p=$(count compare-peer bench_compare_export '^xlsxwriter:' '*writePeer*')
        pn=$(calls compare-peer 'writePeer')
        line "export (6798 cells)" "$(echo "$e / $en" | bc -l)" "$(echo "$p / $pn" | bc -l)"
        ;;
    bid)
        # seeModel, the check's look at the last run's models, toggles the count off again.
        p=$(count bid-peer bench_interchange_bid '^loadfiles:' '*Fixture::loadAll*' '*seeModel*')
        pn=$(calls bid-peer 'Fixture::loadAll')
        pi=$(echo "$p / $pn" | bc -l)
        e=$(count bid-import bench_interchange_bid '^engine:import' 'gDoXMLFileToKTB')
        en=$(calls bid-import 'gDoXMLFileToKTB')
        line import "$(echo "$e / $en" | bc -l)" "$pi"
        e=$(count bid-export bench_interchange_bid '^engine:export' 'gExportKTBToXML')
        en=$(calls bid-export 'gExportKTBToXML')
        line export "$(echo "$e / $en" | bc -l)" "$pi"
        ;;
    road)
        steps=('KDoKCE5File::slot_openKCE5File*' 'KDoKCE5File::slot_nextGetQueryData*' 'ktemplate::applyMatch*'
            'ktemplate::readData*' 'KCalculator::run*' 'KMatchingCalcResults::body*' 'KUploadDatas::body*'
            'KThreadData::~KThreadData*' 'DeleteTempDir*')
        e=$(count road-engine bench_kce5_road '^engine:large/' "${steps[@]}")
        en=$(calls road-engine 'KCalculator::run')
        p=$(count road-peer bench_kce5_road '^loadfiles:' 'getKTBModel(*')
        pn=$(calls road-peer 'getKTBModel(')
        # 21 models per iteration; the check's one unzipped body of each kind is counted too.
        line large "$(echo "$e / $en" | bc -l)" "$(echo "$p / ($pn / 21)" | bc -l)"
        ;;
    xml)
        e=$(count xml-engine bench_interchange_xml '^engine:load' 'LoadXMLDocument*')
        en=$(calls xml-engine 'LoadXMLDocument')
        p=$(count xml-peer bench_interchange_xml '^pugixml:load' 'pugi::xml_document::load_file*')
        pn=$(calls xml-peer 'pugi::xml_document::load_file')
        line load "$(echo "$e / $en" | bc -l)" "$(echo "$p / $pn" | bc -l)"
        ;;
    esac
done
