#!/bin/sh
# Runs each case of the probe program under ThreadSanitizer with the preloaded shim and the
# project's suppressions, as make test-tsan runs the threaded tests: a hand-over that Qt orders
# must give no report, a value written after its call was posted must be reported, at the read in
# the call.
# usage: ktbtsanprobe_test.sh <ktbtsanprobe> <libktbtsanshim.so> <tsan.supp>
probe=$1 shim=$2 supp=$3
for f in "$probe" "$shim" "$supp"; do
  [ -f "$f" ] || { echo "missing: $f"; exit 2; }
done
failures=0
# case | reported (yes/no)
while IFS='|' read -r name reported; do
  out=$(LD_PRELOAD=$shim TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$supp" "$probe" "$name" 2>&1)
  rc=$?
  if [ "$reported" = yes ]; then
    if [ $rc -ne 66 ] || ! printf '%s\n' "$out" | grep -q 'WARNING: ThreadSanitizer: data race' ||
       ! printf '%s\n' "$out" | grep -q 'ktbtsanprobe::Receiver::take'; then
      echo "FAILED: $name: no report of the read in Receiver::take (exit $rc), output:"
      printf '%s\n' "$out"
      failures=$((failures + 1))
    fi
  elif [ $rc -ne 0 ] || printf '%s\n' "$out" | grep -q 'ThreadSanitizer'; then
    echo "FAILED: $name: a report, or exit $rc, where Qt orders the hand-over; output:"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  fi
done <<'CASES'
ordered-signal|no
ordered-invoke|no
ordered-invoke-functor|no
ordered-single-shot|no
ordered-blocking|no
ordered-slot-freed|no
unordered-signal|yes
unordered-invoke|yes
CASES
[ $failures -eq 0 ] && echo "the sanitizer sees each hand-over as Qt orders it"
exit $((failures > 0))
