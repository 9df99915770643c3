#!/bin/sh
# Every test program's application object is made on the heap and deleted by the environment of
# ktest::deleteApplicationAfterTests before main returns: a static one is destroyed after Qt's own
# globals, and one never deleted leaves a network manager's bearer thread running under the
# static destructors. Lists each test source that keeps one as a static object, and each that
# makes one with new and neither hands it to that environment nor deletes it in a TearDown of its
# own. (Each test program also checks at exit that its application is gone.)
# usage: ktb_application_object_test.sh <source tree>
root=$1
[ -d "$root" ] || { echo "no source tree: $root"; exit 2; }
sources=$(cd "$root" && find . \( -path './build*' -o -path './.git' -o -path ./fuzz -o -path ./bench \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -path '*tests*/*' -print | sort)
status=0
found=$(cd "$root" && echo "$sources" |
  xargs -r grep -nE '(^|[^A-Za-z_])static[[:space:]]+(const[[:space:]]+)?Q(Core|Gui)?Application[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({]')
if [ -n "$found" ]; then
  echo "static application objects in test programs:"
  echo "$found"
  status=1
fi
undeleted=$(cd "$root" && echo "$sources" | xargs -r grep -lE 'new[[:space:]]+Q(Core|Gui)?Application[[:space:]]*\(' |
  while read -r f; do
    grep -q 'deleteApplicationAfterTests' "$f" && continue
    grep -q 'TearDown()' "$f" &&
      grep -qE 'delete[[:space:]]+(QCoreApplication::instance\(\)|qApp|[A-Za-z_]*[Aa]pp)[[:space:]]*;' "$f" && continue
    grep -nE 'new[[:space:]]+Q(Core|Gui)?Application[[:space:]]*\(' "$f" | sed "s|^|$f:|"
  done)
if [ -n "$undeleted" ]; then
  echo "application objects made with new and never handed to ktest::deleteApplicationAfterTests():"
  echo "$undeleted"
  status=1
fi
[ $status -eq 0 ] && echo "every test program's application object is deleted before main returns"
exit $status
