#!/bin/sh
# Writes the CTest file of a test program with one test per GoogleTest suite (see
# ktb_discover_tests in CMakeLists.txt). Run after each link of the program.
# Suites whose names match <end-to-end suites> (an extended regular expression) get the label
# endtoend.
# usage: ktb_suite_discover.sh <program> <out.cmake> <runner> <working directory> <test prefix>
#   <end-to-end suites>
set -eu
prog=$1 out=$2 runner=$3 wd=$4 prefix=$5 endtoend=$6
list=$(cd "$wd" && QT_QPA_PLATFORM=offscreen "$prog" --gtest_list_tests) || {
  echo "$prog --gtest_list_tests failed" >&2
  exit 1
}
tmp=$out.tmp
: > "$tmp"
# Suite lines are "Suite." or "Suite.  # TypeParam = ..."; test lines are indented. The
# walkthroughs (...Screens) run on a display of their own, added by CMake.
printf '%s\n' "$list" | sed -n 's/^\([^ ][^ ]*\)\.\( .*\)\{0,1\}$/\1/p' | grep -v 'Screens$' | while read -r suite; do
  printf 'add_test([==[%s:%s]==] /bin/sh [==[%s]==] [==[%s]==] [==[%s]==] --gtest_also_run_disabled_tests)\n' \
    "$prefix" "$suite" "$runner" "$prog" "$suite" >> "$tmp"
  printf 'set_tests_properties([==[%s:%s]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen WORKING_DIRECTORY [==[%s]==])\n' \
    "$prefix" "$suite" "$wd" >> "$tmp"
  if printf '%s\n' "$suite" | grep -Eq -- "$endtoend"; then
    printf 'set_tests_properties([==[%s:%s]==] PROPERTIES LABELS endtoend)\n' "$prefix" "$suite" >> "$tmp"
  fi
done
mv "$tmp" "$out"
