#!/bin/sh
# Runs one GoogleTest suite in one process. Under the sanitizers a process costs a good part of a
# second to start and to check for leaks at exit, so a suite shares one. Every test passes with
# its neighbours in one process, so each runs once.
# A run in which no test ran fails: a program built before its suite was added would otherwise
# pass on an empty filter.
# The program writes straight to this script's output: CTest kills a test that runs into its
# timeout (the whole process tree, with SIGKILL, so no trap runs), and what it has read by then
# names the test that hung. Whether tests ran is read from the report GoogleTest writes as it
# ends, which a killed program never writes, so a killed run leaves no file behind.
# usage: ktb_suite_run.sh <program> <suite> [more GoogleTest options]
# (the suites pass --gtest_also_run_disabled_tests, the walkthroughs nothing)
prog=$1 suite=$2
shift 2
report=${TMPDIR:-/tmp}/ktb_suite_run.$$.xml
"$prog" --gtest_filter="$suite.*" --gtest_output="xml:$report" "$@" 2>&1 &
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
if [ "$rc" -eq 0 ] && ! grep -q '<testsuites tests="[1-9]' "$report" 2>/dev/null; then
  echo "ktb_suite_run.sh: no test of $suite ran in $prog; is the program older than the suite? Rebuild it." >&2
  rc=1
fi
rm -f "$report"
exit "$rc"
