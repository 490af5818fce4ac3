#!/bin/sh
# Runs a command on an X display of its own: Xvfb on a free display number,
# in a /tmp of its own, kept up when its last client leaves (by default it
# resets then, and refuses the next test's connection meanwhile). Exits 77 (skipped) where Xvfb is not installed.
# Usage: run_under_xvfb.sh COMMAND [ARGUMENT...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --in-private-tmp ]; then exec "$here/../private_tmp.sh" "$here/run_under_xvfb.sh" --in-private-tmp "$@"; fi
shift
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (package xvfb)"
    exit 77
fi
displays=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$displays" 2>"${displays}.log" &
server=$!
for _ in $(seq 50); do [ -s "$displays" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$displays")"
export DISPLAY
rm -f "$displays"
# What the server said, shown when the command fails.
serverLog="${displays}.log"
"$@"
status=$?
kill "$server"
wait "$server" 2>/dev/null
[ "$status" -eq 0 ] || cat "$serverLog"
rm -f "$serverLog"
exit "$status"
