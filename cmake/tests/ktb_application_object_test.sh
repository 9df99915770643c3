#!/bin/sh
# A test program's application object is made by ktest::application (tests/support/ktestsupport.h):
# it takes the one another file of the program made, and deletes the one it makes once the tests
# have run, before main returns (a static one is destroyed after Qt's own globals, and one never
# deleted leaves a network manager's bearer thread running under the static destructors). Lists
# each test source that keeps one as a static object, and each that makes one on the heap itself
# (new, make_unique, a unique_ptr); a program with a main of its own (a probe, a stand-in) keeps
# its application in main. One made on the stack of a test lives only for that test and is not
# listed. (Each test program also checks at exit that its application is gone.)
# usage: ktb_application_object_test.sh <source tree>
root=$1
[ -d "$root" ] || { echo "no source tree: $root"; exit 2; }
sources=$(cd "$root" && find . \( -path './build*' -o -path './.git' -o -path ./fuzz -o -path ./bench \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -path '*tests*/*' -print | sort)
kinds='Q(Core|Gui)?Application'
status=0
found=$(cd "$root" && echo "$sources" |
  xargs -r grep -nE "(^|[^A-Za-z_])static[[:space:]]+(const[[:space:]]+)?$kinds[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({]")
if [ -n "$found" ]; then
  echo "static application objects in test programs:"
  echo "$found"
  status=1
fi
heap="new[[:space:]]+$kinds[[:space:]]*\(|make_unique[[:space:]]*<[[:space:]]*$kinds[[:space:]]*>|unique_ptr[[:space:]]*<[[:space:]]*$kinds[[:space:]]*>"
own=$(cd "$root" && echo "$sources" | xargs -r grep -lE "$heap" |
  while read -r f; do
    grep -qE '^[[:space:]]*int[[:space:]]+main[[:space:]]*\(' "$f" && continue
    grep -nE "$heap" "$f" | sed "s|^|$f:|"
  done)
if [ -n "$own" ]; then
  echo "application objects a test makes itself, not with ktest::application<...>():"
  echo "$own"
  status=1
fi
[ $status -eq 0 ] && echo "every test program's application object is made by ktest::application"
exit $status
