#!/bin/sh
# Runs every benchmark program of the Release tree twice, each pinned to one core, and prints
# each ratio line's two figures and their range, the figures bench/README.md states: run it on a
# quiet machine from the checkout, after `make bench` has built build-bench/.
#   bench/measure.sh CORE [RUNS] [PROGRAM...]
# CORE is the core to pin to (bench_recalc takes it and the next one, or the one before on the last
# core, as its two threads need two cores); RUNS is 2 unless given; PROGRAM names (expr,
# decimalsum, ...) choose some programs. Each run's output goes to
# build-bench/measure/run-K/<program>.txt, the table to build-bench/measure/ranges.txt; the load
# average before and after each run is printed, so the table says how quiet the machine was. A
# program whose check fails is named at the end and the script exits non-zero.
set -u
core=${1:?usage: bench/measure.sh CORE [RUNS] [PROGRAM...]}
runs=${2:-2}
[ $# -ge 2 ] && shift 2 || shift 1
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build-bench/bin
out=$root/build-bench/measure
[ -d "$bin" ] || { echo "no $bin: run make bench first" >&2; exit 2; }
if [ $# -gt 0 ]; then
  programs=$(for p in "$@"; do echo "$bin/bench_$p"; done)
else
  programs=$(ls "$bin"/bench_* 2>/dev/null)
fi
rm -rf "$out"
failed=""
run=1
while [ "$run" -le "$runs" ]; do
  mkdir -p "$out/run-$run"
  echo "== run $run on core $core, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M:%S) UTC"
  for b in $programs; do
    [ -x "$b" ] || continue
    name=$(basename "$b" | sed 's/^bench_//')
    cores=$core
    # bench_recalc takes the next core too, or the one before when CORE is the last one online
    # (taskset would silently run it on one core and its line would measure nothing).
    if [ "$name" = recalc ]; then
      if taskset -c "$((core + 1))" true 2>/dev/null; then cores="$core,$((core + 1))"; else cores="$((core - 1)),$core"; fi
    fi
    taskset -c "$cores" "$b" > "$out/run-$run/$name.txt" 2>&1
    rc=$?
    if [ $rc -ne 0 ]; then
      echo "   $name: exit $rc"
      failed="$failed $name(run $run)"
    fi
  done
  echo "   done at $(date -u +%H:%M:%S) UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
  run=$((run + 1))
done
# One line per ratio: "<program> | <case> | <ratio of run 1> | ... | <range>".
python3 - "$out" "$runs" <<'EOF'
import os, re, sys
out, runs = sys.argv[1], int(sys.argv[2])
line = re.compile(r'^(.*): engine (.+?) / (\S+) (.+?) = ([0-9.]+)x$')
table = {}
for k in range(1, runs + 1):
    folder = os.path.join(out, 'run-%d' % k)
    for name in sorted(os.listdir(folder)):
        for text in open(os.path.join(folder, name), errors='replace'):
            m = line.match(text.rstrip('\n'))
            if m:
                key = (name[:-4], m.group(1) + ' / ' + m.group(3))
                table.setdefault(key, [None] * runs)[k - 1] = float(m.group(5))
with open(os.path.join(out, 'ranges.txt'), 'w') as f:
    for (program, case), ratios in sorted(table.items()):
        shown = ['%.2fx' % r if r is not None else '-' for r in ratios]
        known = [r for r in ratios if r is not None]
        span = '%.2fx to %.2fx' % (min(known), max(known)) if known else '-'
        row = '%s | %s | %s | %s' % (program, case, ' | '.join(shown), span)
        print(row)
        f.write(row + '\n')
EOF
if [ -n "$failed" ]; then
  echo "== failed:$failed"
  exit 1
fi
