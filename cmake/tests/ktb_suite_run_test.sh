#!/bin/sh
# Checks cmake/ktb_suite_run.sh against a stand-in program that prints and reports what GoogleTest
# does, and under CTest with a short timeout, against one that hangs in its second test.
# usage: ktb_suite_run_test.sh <ktb_suite_run.sh> <ctest>
runner=$1 ctest=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/ktb_suite_run_test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
# The runner's own temporary files go here, to be seen.
mkdir "$dir/tmp"
# The stand-in echoes its options, runs $FAKE_TESTS tests, hangs in the next if $FAKE_HANG is
# set, else prints the summary and writes the report of --gtest_output=xml:<file> (neither if
# $FAKE_TESTS is empty) and exits with $FAKE_RC.
cat > "$dir/prog" <<'PROG'
#!/bin/sh
echo "options: $*"
n=0
while [ "$n" -lt "${FAKE_TESTS:-0}" ]; do
  n=$((n + 1))
  echo "[ RUN      ] Walk.Test$n"
  echo "[       OK ] Walk.Test$n (0 ms)"
done
if [ -n "$FAKE_HANG" ]; then
  echo "[ RUN      ] Walk.Hangs"
  exec sleep 300
fi
[ -n "$FAKE_TESTS" ] && echo "[==========] $FAKE_TESTS tests from $((FAKE_TESTS > 0)) test suites ran. (0 ms total)"
for o in "$@"; do
  case $o in
    --gtest_output=xml:*) [ -n "$FAKE_TESTS" ] && echo "<testsuites tests=\"$FAKE_TESTS\" failures=\"0\">" > "${o#--gtest_output=xml:}" ;;
  esac
done
exit "$FAKE_RC"
PROG
chmod +x "$dir/prog"
failures=0
fail() {
  echo "FAILED: $1, output:"
  printf '%s\n' "$2"
  failures=$((failures + 1))
}
left() {
  [ -z "$(ls -A "$dir/tmp")" ] || fail "$1: the runner left $(ls -A "$dir/tmp")" ""
  rm -rf "$dir/tmp"/*
}
# tests run (empty: no report) | program's exit status | runner's expected exit status | text expected in the output
while IFS='|' read -r tests rc want text; do
  out=$(TMPDIR=$dir/tmp FAKE_TESTS=$tests FAKE_RC=$rc /bin/sh "$runner" "$dir/prog" Walk --gtest_also_run_disabled_tests 2>&1)
  got=$?
  case=" tests '$tests', status $rc"
  if [ "$got" -ne "$want" ] || ! printf '%s\n' "$out" | grep -qF -- "$text"; then
    fail "$case: runner gave $got (want $want)" "$out"
  fi
  left "$case"
done <<'CASES'
3|0|0|options: --gtest_filter=Walk.* --gtest_output=xml:
3|0|0| --gtest_also_run_disabled_tests
1|0|0|[       OK ] Walk.Test1
12|0|0|[ RUN      ] Walk.Test12
0|0|1|no test of Walk ran
|0|1|no test of Walk ran
2|1|1|[       OK ] Walk.Test2
0|3|3|options:
CASES

# A suite that hangs runs into CTest's timeout: CTest kills the runner and the program, and shows
# what they wrote up to the test that hung; no file of the runner is left.
mkdir "$dir/ctest"
cat > "$dir/ctest/CTestTestfile.cmake" <<EOF
add_test(prog:Walk /bin/sh [==[$runner]==] [==[$dir/prog]==] Walk)
set_tests_properties(prog:Walk PROPERTIES TIMEOUT 3 ENVIRONMENT "FAKE_TESTS=1;FAKE_HANG=1;TMPDIR=$dir/tmp")
EOF
out=$(cd "$dir/ctest" && "$ctest" --output-on-failure 2>&1)
got=$?
last=$(printf '%s\n' "$out" | grep -F '[ RUN      ]' | tail -n 1)
if [ "$got" -eq 0 ] || ! printf '%s\n' "$out" | grep -qF 'Timeout' || [ "$last" != "[ RUN      ] Walk.Hangs" ]; then
  fail "a suite that hangs: CTest gave $got, the last test started '$last'" "$out"
fi
left "a suite that hangs"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"
