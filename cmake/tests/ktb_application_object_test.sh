#!/bin/sh
# Every test program's application object is made on the heap and deleted by the environment of
# ktest::deleteApplicationAfterTests before main returns: a static one is destroyed after Qt's own
# globals. Lists each test source that keeps one as a static object.
# usage: ktb_application_object_test.sh <source tree>
root=$1
[ -d "$root" ] || { echo "no source tree: $root"; exit 2; }
found=$(cd "$root" && find . \( -path './build*' -o -path './.git' -o -path ./fuzz -o -path ./bench \) -prune \
    -o -type f -name '*.cpp' -path '*tests*/*' -print |
  xargs -r grep -nE '(^|[^A-Za-z_])static[[:space:]]+(const[[:space:]]+)?Q(Core|Gui)?Application[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({]')
if [ -n "$found" ]; then
  echo "static application objects in test programs:"
  echo "$found"
  exit 1
fi
echo "no test program keeps a static application object"
