#!/bin/sh
# Runs a command on an X display of its own: Xvfb on a free display number,
# in a /tmp of its own, kept up when its last client leaves (by default it
# resets then, and refuses the next test's connection meanwhile). A second
# server, of depth 16 (as a Raspberry Pi framebuffer or many VNC sessions
# are), is named in MIRVANE_SECOND_DISPLAY. Exits 77 (skipped) where Xvfb is
# not installed.
# Usage: run_under_xvfb.sh COMMAND [ARGUMENT...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --in-private-tmp ]; then exec "$here/../private_tmp.sh" "$here/run_under_xvfb.sh" --in-private-tmp "$@"; fi
shift
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (package xvfb)"
    exit 77
fi
# Starts a server of depth $1; its display goes into $started.
start_server() {
    number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "2560x1600x$1" -nolisten tcp -noreset 3>"$number" >/dev/null 2>>"$serverLog" &
    servers="$servers $!"
    for _ in $(seq 50); do [ -s "$number" ] && break; sleep 0.1; done
    started=":$(cat "$number")"
    rm -f "$number"
}
# What the servers said, shown when the command fails.
serverLog=$(mktemp)
servers=""
start_server 24
DISPLAY=$started
start_server 16
MIRVANE_SECOND_DISPLAY=$started
export DISPLAY MIRVANE_SECOND_DISPLAY
"$@"
status=$?
# shellcheck disable=SC2086
kill $servers
wait 2>/dev/null
[ "$status" -eq 0 ] || cat "$serverLog"
rm -f "$serverLog"
exit "$status"
