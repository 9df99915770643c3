#!/bin/sh
# Runs one GoogleTest suite in one process. Under the sanitizers a process costs a good part of a
# second to start and to check for leaks at exit, so a suite shares one. Some tests rely on a fresh
# process (state a neighbour left behind), so when the suite fails, each of its tests runs again in
# a process of its own, and only those results count.
# usage: ktb_suite_run.sh <program> <suite>
prog=$1 suite=$2
"$prog" --gtest_filter="$suite.*" --gtest_also_run_disabled_tests && exit 0
echo "== $suite failed in one process; each of its tests once more in a process of its own"
tests=$("$prog" --gtest_list_tests --gtest_filter="$suite.*" | sed -n 's/^  \([^ ][^ ]*\).*/\1/p')
[ -n "$tests" ] || exit 1
log=$(mktemp)
rc=0
for t in $tests; do
  if "$prog" --gtest_filter="$suite.$t" --gtest_also_run_disabled_tests > "$log" 2>&1; then
    echo "== $suite.$t passed alone"
  else
    cat "$log"
    echo "== $suite.$t failed alone"
    rc=1
  fi
done
rm -f "$log"
exit $rc
