#!/bin/sh
# A test program's application object is made by ktest::application (tests/support/ktestsupport.h):
# it takes the one another file of the program made, and deletes the one it makes once the tests
# have run, before main returns (a static one is destroyed after Qt's own globals, and one never
# deleted leaves a network manager's bearer thread running under the static destructors). Lists
# each test source that keeps one as a static object or as an object at namespace scope (a
# global, static or not), and each that makes one on the heap itself (new, make_unique,
# make_shared, a unique_ptr, shared_ptr, QScopedPointer or QSharedPointer); an application class
# of the tests' own (derived from QCoreApplication, QGuiApplication or QApplication, directly or
# not) counts as one. A program with a main of its own (a probe, a stand-in) keeps its
# application in main. One made on the stack of a test lives only for that test and is not
# listed. (Each test program also checks at exit that its application is gone.)
# usage: ktb_application_object_test.sh <source tree>
root=$1
[ -d "$root" ] || { echo "no source tree: $root"; exit 2; }
sources=$(cd "$root" && find . \( -path './build*' -o -path './.git' -o -path ./fuzz -o -path ./bench \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -path '*tests*/*' -print | sort)

# The application classes: Qt's three and every class of the tests derived from one of them.
names='QCoreApplication QGuiApplication QApplication'
while :; do
  alternatives=$(echo $names | tr ' ' '|')
  more=$(cd "$root" && echo "$sources" |
    xargs -r grep -hoE "(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*([[:space:]]+final)?[[:space:]]*:[^{;]*(public|protected|private)?[[:space:]]*($alternatives)([^A-Za-z0-9_]|$)" |
    sed -E 's/^(class|struct)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*).*/\2/' | sort -u)
  grown=$(printf '%s\n' $names $more | sort -u | tr '\n' ' ')
  [ "$(printf '%s\n' $names | sort -u | tr '\n' ' ')" = "$grown" ] && break
  names=$grown
done
kinds="($(echo $names | tr ' ' '|'))"

status=0
object="$kinds[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({;]"
found=$(cd "$root" && echo "$sources" |
  xargs -r grep -nE "(^|[^A-Za-z_])static[[:space:]]+(const[[:space:]]+)?$object")
if [ -n "$found" ]; then
  echo "static application objects in test programs:"
  echo "$found"
  status=1
fi
# At namespace scope the house style does not indent: a declaration at the start of its line.
found=$(cd "$root" && echo "$sources" |
  xargs -r grep -nE "^((const|inline|extern)[[:space:]]+)*(::)?$object")
if [ -n "$found" ]; then
  echo "application objects at namespace scope in test programs:"
  echo "$found"
  status=1
fi
holders='make_unique|make_shared|unique_ptr|shared_ptr|QScopedPointer|QSharedPointer'
heap="new[[:space:]]+$kinds[[:space:]]*[({]|($holders)[[:space:]]*<[[:space:]]*$kinds[[:space:]]*[,>]"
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
