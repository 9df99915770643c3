#!/bin/sh
# Runs a command on an X server of its own. Xvfb takes a free display number itself (-displayfd:
# it claims the number's lock before it says which), so runs started at once never share one;
# `xvfb-run -a` looks for a free number first and starts the server after, and two runs that look
# together take the same number, one of them then talking to the other's server. The server has a
# cookie only this run knows, does not reset when its last client leaves (a program connecting
# during a reset is turned away), and ends with the run: after the command, or with this script
# (a parent-death signal, so also when CTest kills the script). The command's status is the
# script's.
# usage: ktb_xvfb_run.sh [-s "server arguments"] command [argument...]
set -u
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  [ $# -ge 2 ] || { echo "ktb_xvfb_run: -s needs the server's arguments" >&2; exit 2; }
  server_args=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: ktb_xvfb_run.sh [-s \"server arguments\"] command [argument...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/ktb-xvfb.XXXXXX") || exit 1
xvfb_pid=
finish() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The server reads every cookie of the file; the clients use the one of its number.
export XAUTHORITY="$dir/Xauthority"
cookie=$(mcookie) || exit 1
: > "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :65535 . "$cookie" || exit 1
mkfifo "$dir/display" || exit 1
# The server's arguments are split into words on purpose.
# shellcheck disable=SC2086
setpriv --pdeathsig KILL Xvfb -displayfd 3 $server_args -nolisten tcp -noreset -auth "$XAUTHORITY" \
  3> "$dir/display" > "$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
# The number comes once the server accepts clients; a server that ends first closes the pipe.
number=$(head -n 1 < "$dir/display" | tr -dc 0-9)
if [ -z "$number" ]; then
  cat "$dir/xvfb.log" >&2
  echo "ktb_xvfb_run: Xvfb did not start" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie" || exit 1
xauth -q -f "$XAUTHORITY" remove :65535
export DISPLAY=":$number"
"$@"
status=$?
exit $status
