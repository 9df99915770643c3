#!/bin/bash
# make run: starts the web-service stand-in on loopback, writes the main program's configuration
# pointing at it into the run folder, and runs the main program there. Without a display it starts
# a virtual one (Xvfb), waits for the program's first window and saves a picture of the screen as
# RUN_DIR/first-window.png. Ctrl+C stops the program, the display and the stand-in; they also stop
# when the program ends. Until the program exists, the stand-in serves until interrupted.
#   kmx-run.sh BUILD_DIR [ARGUMENT...]
#   ARGUMENTs go to the program (make run ARGS='-w'); one naming an existing file or folder is
#   made absolute first, since the program runs in the run folder.
#   KMX_RUN_PROGRAM  the program to run (default BUILD_DIR/bin/KMXMain)
#   KMX_RUN_DIR      the run folder (default BUILD_DIR/run)
#   KMX_RUN_PORT     the stand-in's port (default: a free one)
# The stand-in's control paths take "Authorization: Bearer $(cat RUN_DIR/standin.control)"; it keeps
# what it received in RUN_DIR/standin-store across runs.
set -uo pipefail
build=$(cd "${1:?usage: kmx-run.sh BUILD_DIR [ARGUMENT...]}" && pwd)
shift
program_args=()
for arg in "$@"; do
  if [ -e "$arg" ]; then program_args+=("$(realpath "$arg")"); else program_args+=("$arg"); fi
done
program=${KMX_RUN_PROGRAM:-$build/bin/KMXMain}
run=${KMX_RUN_DIR:-$build/run}
mkdir -p "$run" && run=$(cd "$run" && pwd)
standin_bin=$build/bin/webservice-standin
[ -x "$standin_bin" ] || { echo "kmx-run: $standin_bin is not built" >&2; exit 1; }

# The control credential of the stand-in's /_standin/ paths goes into a file only this user may
# read; it is never printed. What the stand-in receives it keeps in the run folder, and the next
# run starts on it.
args=(--write-config "$run/config.ini" --control-file "$run/standin.control" --store "$run/standin-store")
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
# A login shell as root has no runtime folder; Qt would warn about it on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$run/runtime
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

# The tax reform's demonstration application folder: the test configuration libraries of 北京 and
# 重庆 with the fee files and the template of the project's own fixtures (demonstration data, no
# province's real rates), which the library takes instead of the program's folder.
demo_tool=$build/bin/taxreform-demo-folder
if [ -x "$demo_tool" ]; then
  demo=$run/taxreform-demo
  rm -rf "$demo"
  if "$demo_tool" "$demo" 2>> "$run/standin.log"; then
    export KTR_APPLICATION_FOLDER=$demo
    echo "tax-reform demonstration folder $demo; sample file $build/fixtures/taxreform/beijing.KCE5"
  else
    echo "kmx-run: the tax-reform demonstration folder could not be made (see $run/standin.log)" >&2
  fi
fi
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
program_pid=
xvfb_pid=
stop_all() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill -TERM "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    echo "$name stopped"
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  stop_standin
}
trap stop_all EXIT
trap 'echo "interrupted"; exit 0' INT TERM

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Running $name on display ${DISPLAY:-$WAYLAND_DISPLAY}; Ctrl+C stops it and the stand-in."
  env -u QT_QPA_PLATFORM "$program" "${program_args[@]}" &
  program_pid=$!
  wait "$program_pid"
  rc=$?
  program_pid=
  echo "$name ended with $rc"
  exit $rc
fi

# A display of our own, with a cookie only this run knows. Xvfb picks a free display number and
# says which; the server takes every cookie of the file, the programs the one of that number.
# Without -noreset the server resets whenever its last client leaves (each window poll below),
# and a program connecting during a reset is turned away.
cookie=$(mcookie)
export XAUTHORITY=$run/Xauthority
: > "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :65535 . "$cookie"
: > "$run/xvfb.display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset -auth "$XAUTHORITY" 3> "$run/xvfb.display" > "$run/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
for _ in $(seq 100); do
  number=$(tr -dc 0-9 < "$run/xvfb.display")
  [ -n "$number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$number" ] || { cat "$run/xvfb.log" >&2; echo "kmx-run: Xvfb did not start" >&2; exit 1; }
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
xauth -q -f "$XAUTHORITY" remove :65535
export DISPLAY=:$number
echo "No display: running $name${program_args[*]:+ ${program_args[*]}} on the virtual display $DISPLAY (Xvfb)."
QT_QPA_PLATFORM=xcb "$program" "${program_args[@]}" &
program_pid=$!

# The top-level windows that are mapped, one title a line; a picture of the screen once one shows.
shown_windows() {
  local id info
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<< "$info" && sed -n 's/^xwininfo: Window id: [^ ]* //p' <<< "$info"
  done
}
picture=$run/first-window.png
rm -f "$picture"
window=
for _ in $(seq 600); do
  kill -0 "$program_pid" 2>/dev/null || break
  window=$(shown_windows)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -n "$window" ]; then
  # Let the window paint before the picture is taken.
  sleep 1
  if import -display "$DISPLAY" -window root "$picture" 2>> "$run/xvfb.log"; then
    echo "first window shown; picture of the screen in $picture; windows on it:"
    shown_windows | sed 's/^/  /'
  else
    echo "kmx-run: no picture of the first window (see $run/xvfb.log)" >&2
  fi
elif kill -0 "$program_pid" 2>/dev/null; then
  echo "kmx-run: $name showed no window within 60 s" >&2
fi
kill -0 "$program_pid" 2>/dev/null &&
  echo "$name runs on $DISPLAY (pid $program_pid); Ctrl+C stops it, the display and the stand-in."
wait "$program_pid"
rc=$?
program_pid=
echo "$name ended with $rc"
exit $rc
