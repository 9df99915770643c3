#!/bin/sh
# Writes the CTest file of a test program with one test per GoogleTest suite (see
# ktb_discover_tests in CMakeLists.txt). Run after each link of the program.
# usage: ktb_suite_discover.sh <program> <out.cmake> <runner> <working directory> <test prefix>
set -eu
prog=$1 out=$2 runner=$3 wd=$4 prefix=$5
list=$(cd "$wd" && QT_QPA_PLATFORM=offscreen "$prog" --gtest_list_tests) || {
  echo "$prog --gtest_list_tests failed" >&2
  exit 1
}
tmp=$out.tmp
: > "$tmp"
# Suite lines are "Suite." or "Suite.  # TypeParam = ..."; test lines are indented.
printf '%s\n' "$list" | sed -n 's/^\([^ ][^ ]*\)\.\( .*\)\{0,1\}$/\1/p' | while read -r suite; do
  printf 'add_test([==[%s:%s]==] /bin/sh [==[%s]==] [==[%s]==] [==[%s]==])\n' \
    "$prefix" "$suite" "$runner" "$prog" "$suite" >> "$tmp"
  printf 'set_tests_properties([==[%s:%s]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen WORKING_DIRECTORY [==[%s]==])\n' \
    "$prefix" "$suite" "$wd" >> "$tmp"
done
mv "$tmp" "$out"
