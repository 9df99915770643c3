#!/bin/sh
# Runs a command on a virtual display of its own: Xvfb picks a free display number itself and says
# which (-displayfd), so runs started side by side never meet on one display, as the guesses of
# `xvfb-run -a` do under load; a cookie only this run knows guards the display. The command's exit
# code is this script's; the display ends with it.
# usage: ktb_xvfb_run.sh <width>x<height>x<depth> <command> [arguments...]
screen=$1
shift
run=$(mktemp -d "${TMPDIR:-/tmp}/ktb-xvfb.XXXXXX") || exit 1
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

cookie=$(mcookie)
XAUTHORITY=$run/Xauthority
export XAUTHORITY
: > "$XAUTHORITY"
# The server reads every cookie of the file as it starts; the display's own is added once known.
xauth -q -f "$XAUTHORITY" add :65535 . "$cookie"
: > "$run/display"
# Without -noreset the server resets whenever its last client leaves, and a program connecting
# during a reset is turned away.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" 3> "$run/display" > "$run/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
i=0
while [ $i -lt 200 ]; do
  number=$(tr -dc 0-9 < "$run/display")
  [ -n "$number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
  i=$((i + 1))
done
if [ -z "$number" ]; then
  cat "$run/xvfb.log" >&2
  echo "ktb_xvfb_run: Xvfb did not start" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
xauth -q -f "$XAUTHORITY" remove :65535
DISPLAY=:$number
export DISPLAY
"$@"
