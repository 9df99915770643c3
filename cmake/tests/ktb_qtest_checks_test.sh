#!/bin/sh
# The test programs are GoogleTest programs: QtTest's checking macros (QVERIFY, QCOMPARE, QTRY_...,
# QFAIL) report to a QtTest run that does not exist there, so a failed one only returns from the
# test's body and the test passes. Waits are ASSERT_TRUE(QTest::qWaitFor(...)). Lists each test
# source that uses one of those macros.
# usage: ktb_qtest_checks_test.sh <source tree>
root=$1
[ -d "$root" ] || { echo "no source tree: $root"; exit 2; }
found=$(cd "$root" && find . \( -path './build*' -o -path './.git' \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort |
  xargs -r grep -nE '(^|[^A-Za-z_])(QVERIFY2?|QCOMPARE|QTRY_[A-Z_]+|QFAIL|QVERIFY_THROWS_EXCEPTION|QEXPECT_FAIL)[[:space:]]*\(')
if [ -n "$found" ]; then
  echo "QtTest checks in GoogleTest programs (a failed one passes the test):"
  echo "$found"
  exit 1
fi
echo "no QtTest checks in the GoogleTest programs"
