#!/bin/sh
# Runs one GoogleTest suite in one process. Under the sanitizers a process costs a good part of a
# second to start and to check for leaks at exit, so a suite shares one. Every test passes with
# its neighbours in one process, so each runs once.
# usage: ktb_suite_run.sh <program> <suite>
prog=$1 suite=$2
exec "$prog" --gtest_filter="$suite.*" --gtest_also_run_disabled_tests
