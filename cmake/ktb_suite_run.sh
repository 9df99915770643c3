#!/bin/sh
# Runs one GoogleTest suite in one process. Under the sanitizers a process costs a good part of a
# second to start and to check for leaks at exit, so a suite shares one. Every test passes with
# its neighbours in one process, so each runs once.
# A run in which no test ran fails: a program built before its suite was added would otherwise
# pass on an empty filter.
# usage: ktb_suite_run.sh <program> <suite> [more GoogleTest options]
# (the suites pass --gtest_also_run_disabled_tests, the walkthroughs nothing)
prog=$1 suite=$2
shift 2
log=$(mktemp "${TMPDIR:-/tmp}/ktb_suite_run.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT
"$prog" --gtest_filter="$suite.*" "$@" > "$log" 2>&1 &
pid=$!
# A time-out's signal reaches the program, not only this shell.
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT
wait "$pid"
rc=$?
# A trapped signal ends the wait before the program has ended.
while kill -0 "$pid" 2>/dev/null; do
  wait "$pid"
  rc=$?
done
cat "$log"
if [ "$rc" -eq 0 ] && ! grep -Eq '^\[==========\] [1-9][0-9]* tests? from [0-9]+ test suites? ran\.' "$log"; then
  echo "ktb_suite_run.sh: no test of $suite ran in $prog; is the program older than the suite? Rebuild it." >&2
  rc=1
fi
exit "$rc"
