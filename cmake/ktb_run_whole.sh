#!/usr/bin/env bash
# Runs every test program of a tree whole, as a person runs it: no filter, from an empty folder
# of its own, offscreen; a program's walkthroughs (suites named ...Screens, which play only on a
# display) once more, together in one process on a display of its own. CTest runs one suite or one test per process from the build tree, so
# a test that fails only after its neighbours, or only away from build/bin, passes there.
# Prints the tail of each failed program's output (a hung one is ended after the time limit, its
# last "[ RUN      ]" line naming the test) and exits 1 if any failed.
# usage: ktb_run_whole.sh <bin folder> [programs at a time] [seconds per program]
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd) || exit 2
jobs=${2:-$(nproc)}
limit=${3:-1200}
work=$(mktemp -d "${TMPDIR:-/tmp}/ktb_run_whole.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

programs=()
for p in "$bin"/*_tests "$bin"/*_test; do
  [ -f "$p" ] && [ -x "$p" ] && programs+=("$p")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "ktb_run_whole.sh: no test program in $bin" >&2
  exit 2
fi
# The runs: each program offscreen, and "<program>@display" (its walkthroughs) for those with any.
runs=("${programs[@]}")
for p in "${programs[@]}"; do
  QT_QPA_PLATFORM=offscreen "$p" --gtest_list_tests 2>/dev/null | grep -qE '^[A-Za-z0-9_]+Screens\.' && runs+=("$p@display")
done

# One run: its folder holds the empty working folder, the output and the exit status.
run_one() {
  local prog=${1%@display} name=${1##*/}
  local dir=$work/$name
  mkdir -p "$dir/cwd"
  local t0=$SECONDS rc=0
  if [ "$prog" = "$1" ]; then
    (cd "$dir/cwd" && QT_QPA_PLATFORM=offscreen exec timeout -k 30 "$limit" "$prog") > "$dir/log" 2>&1 || rc=$?
  else
    (cd "$dir/cwd" && exec timeout -k 30 "$limit" /bin/sh "$here/ktb_xvfb_run.sh" -s "-screen 0 1280x900x24" \
      env QT_QPA_PLATFORM=xcb KTB_SCREENS_DIR="$dir/screens" "$prog" --gtest_filter='*Screens.*') > "$dir/log" 2>&1 || rc=$?
  fi
  echo "$rc $((SECONDS - t0))" > "$dir/status"
  if [ "$rc" -eq 0 ]; then
    printf '%-45s passed  %4ds\n' "$name" $((SECONDS - t0))
  else
    printf '%-45s FAILED  %4ds (exit %d%s)\n' "$name" $((SECONDS - t0)) "$rc" \
      "$([ "$rc" -eq 124 ] && echo ", ran out of ${limit}s")"
  fi
}
export -f run_one
export work limit here

echo "== ${#programs[@]} test programs run whole, $((${#runs[@]} - ${#programs[@]})) of them on a display too, $jobs at a time, each from an empty folder"
printf '%s\0' "${runs[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'run_one "$1"' run_one

failed=()
for p in "${runs[@]}"; do
  dir=$work/${p##*/}
  read -r rc _ < "$dir/status" 2>/dev/null || rc=missing
  [ "$rc" = 0 ] && continue
  failed+=("${p##*/}")
  echo "== ${p##*/} (exit $rc), from an empty folder: the failed tests and the last lines"
  grep -E '^\[  FAILED  \]' "$dir/log" | sort -u
  tail -n 40 "$dir/log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed run whole: ${failed[*]}"
  exit 1
fi
echo "== every test program passed run whole"
