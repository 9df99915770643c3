#!/bin/bash
# make run: starts the web-service stand-in on loopback, writes the main program's configuration
# pointing at it into the run folder, and runs the main program there (under Xvfb when there is
# no display). The stand-in stops when the program ends; until the program exists, the stand-in
# serves until interrupted.
#   kmx-run.sh BUILD_DIR
#   KMX_RUN_PROGRAM  the program to run (default BUILD_DIR/bin/KMXMain)
#   KMX_RUN_DIR      the run folder (default BUILD_DIR/run)
#   KMX_RUN_PORT     the stand-in's port (default: a free one)
set -uo pipefail
build=$(cd "${1:?usage: kmx-run.sh BUILD_DIR}" && pwd)
program=${KMX_RUN_PROGRAM:-$build/bin/KMXMain}
run=${KMX_RUN_DIR:-$build/run}
mkdir -p "$run" && run=$(cd "$run" && pwd)
standin_bin=$build/bin/webservice-standin
[ -x "$standin_bin" ] || { echo "kmx-run: $standin_bin is not built" >&2; exit 1; }

args=(--write-config "$run/config.ini")
[ -n "${KMX_RUN_PORT:-}" ] && args+=(--port "$KMX_RUN_PORT")
"$standin_bin" "${args[@]}" > "$run/standin.out" 2> "$run/standin.log" &
standin=$!
stopped=
stop_standin() {
  [ -n "$stopped" ] && return
  stopped=1
  if kill -0 "$standin" 2>/dev/null; then
    kill -TERM "$standin" 2>/dev/null
    wait "$standin" 2>/dev/null
  fi
  echo "stand-in stopped"
}
serving=
trap stop_standin EXIT
# An interrupt is how a serve-only run ends.
trap 'if [ -n "$serving" ]; then exit 0; else exit 130; fi' INT TERM

for _ in $(seq 100); do
  grep -q '^listening on ' "$run/standin.out" 2>/dev/null && break
  if ! kill -0 "$standin" 2>/dev/null; then
    cat "$run/standin.log" >&2
    echo "kmx-run: the stand-in did not start" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q '^listening on ' "$run/standin.out" || { echo "kmx-run: the stand-in printed no address" >&2; exit 1; }

# The main program finds its configuration file through this variable.
export KMX_CONFIG_FILE=$run/config.ini
cat "$run/standin.out"
echo "stand-in pid $standin, request log $run/standin.log"
echo "configuration $KMX_CONFIG_FILE"

if [ ! -x "$program" ]; then
  echo "The main program KMXMain is not built yet: the stand-in serves until interrupted (Ctrl+C)."
  serving=1
  wait "$standin"
  exit 0
fi

cd "$run"
name=$(basename "$program")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running $name under xvfb-run."
  QT_QPA_PLATFORM=xcb xvfb-run -a "$program"
  rc=$?
else
  echo "Running $name on display ${DISPLAY:-$WAYLAND_DISPLAY}."
  env -u QT_QPA_PLATFORM "$program"
  rc=$?
fi
echo "$name ended with $rc"
exit $rc
