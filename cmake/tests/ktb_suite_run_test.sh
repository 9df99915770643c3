#!/bin/sh
# Checks cmake/ktb_suite_run.sh against a stand-in program that prints what GoogleTest prints.
# usage: ktb_suite_run_test.sh <ktb_suite_run.sh>
runner=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/ktb_suite_run_test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
# The stand-in prints $FAKE_SUMMARY, echoes its options, and exits with $FAKE_RC.
cat > "$dir/prog" <<'PROG'
#!/bin/sh
echo "options: $*"
[ -n "$FAKE_SUMMARY" ] && echo "$FAKE_SUMMARY"
exit "$FAKE_RC"
PROG
chmod +x "$dir/prog"
failures=0
# summary line | program's exit status | runner's expected exit status | text expected in the output
while IFS='|' read -r summary rc want text; do
  out=$(FAKE_SUMMARY=$summary FAKE_RC=$rc /bin/sh "$runner" "$dir/prog" Walk --gtest_also_run_disabled_tests 2>&1)
  got=$?
  if [ "$got" -ne "$want" ] || ! printf '%s\n' "$out" | grep -qF -- "$text"; then
    echo "FAILED: summary '$summary', status $rc: runner gave $got (want $want), output:"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  fi
done <<'CASES'
[==========] 3 tests from 1 test suite ran. (5 ms total)|0|0|options: --gtest_filter=Walk.* --gtest_also_run_disabled_tests
[==========] 1 test from 1 test suite ran. (0 ms total)|0|0|[==========] 1 test from
[==========] 12 tests from 2 test suites ran. (9 ms total)|0|0|12 tests
[==========] 0 tests from 0 test suites ran. (0 ms total)|0|1|no test of Walk ran
|0|1|no test of Walk ran
[==========] 2 tests from 1 test suite ran. (1 ms total)|1|1|2 tests from
[==========] 0 tests from 0 test suites ran. (0 ms total)|3|3|0 tests from
CASES
[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"
