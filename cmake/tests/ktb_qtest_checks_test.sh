#!/bin/sh
# The test programs are GoogleTest programs: QtTest's checking macros (QVERIFY, QCOMPARE, QTRY_...,
# QFAIL, QSKIP) and the functions behind them (QTest::qCompare, qVerify, qFail, qSkip,
# qExpectFail) report to a QtTest run that does not exist there, so a failed one only returns from
# the test's body (a skipped one too) and the test passes. Waits are
# ASSERT_TRUE(QTest::qWaitFor(...)), skips GTEST_SKIP(). Lists each test source that uses one.
# usage: ktb_qtest_checks_test.sh <source tree>
root=$1
[ -d "$root" ] || { echo "no source tree: $root"; exit 2; }
macros='QVERIFY2?|QCOMPARE|QTRY_[A-Z_]+|QFAIL|QSKIP|QVERIFY_THROWS_EXCEPTION|QVERIFY_EXCEPTION_THROWN|QEXPECT_FAIL'
calls='QTest[[:space:]]*::[[:space:]]*q(Compare|Verify|Fail|Skip|ExpectFail)'
found=$(cd "$root" && find . \( -path './build*' -o -path './.git' \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort |
  xargs -r grep -nE "(^|[^A-Za-z_])($macros)[[:space:]]*\(|(^|[^A-Za-z_])$calls[[:space:]]*[(<]")
if [ -n "$found" ]; then
  echo "QtTest checks in GoogleTest programs (a failed one passes the test):"
  echo "$found"
  exit 1
fi
echo "no QtTest checks in the GoogleTest programs"
