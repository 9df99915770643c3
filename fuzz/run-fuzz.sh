#!/bin/bash
# Runs every fuzz target of a fuzz build tree, a few at a time, and goes on after one fails:
#   run-fuzz.sh <build tree> <seconds> <parallel runs>
# A target's corpus (<tree>/corpus/fuzz_<name>/) starts from its committed seeds (fuzz/seeds/<name>/),
# those copied from fixtures (<tree>/fixture-seeds/<name>/) and the seeds the writers made for this
# build (<tree>/seeds/<name>/), which replace a committed seed or one an earlier run left in the
# corpus under the same name: a writer's seed is in the format its reader reads now, a committed
# copy may be of a format since changed. Each target fuzzes with fast unwinding and no leak checks (the
# slow unwinding that leak reports need to see Qt's frames costs twenty times the runs), then runs
# its whole corpus once more with leak checks. An undefined-behaviour report stops the target at
# once, as a crash does (UBSan alone would print it and go on, and the target would be listed ok).
# Exits 1 with the list of the failed targets.
set -u
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1
tree=$(cd "$1" && pwd)
seconds=$2
parallel=${3:-1}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

one() {
  name=$1
  short=${name#fuzz_}
  corpus=$tree/corpus/$name
  log=$tree/logs/$name
  mkdir -p "$corpus" "$tree/logs" "$tree/artifacts"
  for s in "$source_dir/fuzz/seeds/$short" "$tree/fixture-seeds/$short"; do
    [ -d "$s" ] && cp -n "$s"/* "$corpus"/ 2>/dev/null
  done
  [ -d "$tree/seeds/$short" ] && cp -f "$tree/seeds/$short"/* "$corpus"/ 2>/dev/null
  inputs=$(find "$corpus" -type f | wc -l)
  if [ ! -x "$tree/bin/$name" ]; then
    echo "FAIL $name: not built"
    return 1
  fi
  if [ "$inputs" -eq 0 ]; then
    echo "FAIL $name: empty corpus"
    return 1
  fi
  if ! ASAN_OPTIONS=detect_leaks=0 "$tree/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$tree/artifacts/$name-" "$corpus" >"$log.log" 2>&1; then
    echo "FAIL $name: $inputs seeds, fuzzing failed (log $log.log)"
    tail -30 "$log.log" | sed 's/^/    /'
    return 1
  fi
  inputs=$(find "$corpus" -type f | wc -l)
  if ! LSAN_OPTIONS=suppressions=$source_dir/fuzz/lsan.supp:fast_unwind_on_malloc=0 "$tree/bin/$name" -runs=0 -timeout=30 \
      -artifact_prefix="$tree/artifacts/$name-" "$corpus" >"$log.leaks.log" 2>&1; then
    echo "FAIL $name: $inputs inputs, leak pass failed (log $log.leaks.log)"
    tail -30 "$log.leaks.log" | sed 's/^/    /'
    return 1
  fi
  echo "ok   $name: $inputs inputs in corpus"
}

if [ "${RUN_FUZZ_ONE:-}" ]; then
  # One target's lines at once, so that parallel runs do not mix them.
  report=$(one "$RUN_FUZZ_ONE" 2>&1)
  status=$?
  printf '%s\n' "$report"
  exit $status
fi

# Every target a source under fuzz/ names, and any other the tree built.
names=$( (for s in "$source_dir"/fuzz/*_fuzz.cpp; do n=$(basename "$s" .cpp); echo "fuzz_${n%_fuzz}"; done
          for b in "$tree"/bin/fuzz_*; do [ -x "$b" ] && basename "$b"; done) | sort -u)
echo "fuzzing $(echo "$names" | wc -l) targets for ${seconds}s each, $parallel at a time"
results=$tree/logs/results
mkdir -p "$tree/logs"
: >"$results"
echo "$names" | RUN_FUZZ_ONE= xargs -P "$parallel" -I{} env RUN_FUZZ_ONE={} bash "$0" "$tree" "$seconds" 1 | tee "$results"
failed=$(grep '^FAIL ' "$results" | sed 's/^FAIL \([^:]*\):.*/\1/')
if [ -n "$failed" ]; then
  echo "failed targets:" $failed
  exit 1
fi
echo "fuzzing found nothing"
