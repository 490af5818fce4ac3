#!/bin/sh
# The log file's path is fixed and shared by everything on the machine that
# loads the plug-in: no test or script may change an existing log's identity,
# owner, mode or content. This puts a log at the path (in a /tmp of its own,
# so that the machine's log is not this check's either), runs test programs,
# the host matrix and a render the way the scripts run them, and checks that
# the log is exactly as it was.
# Usage: check_log_untouched.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
. "$here/../scripts/common.sh"
if [ "${2:-}" != --inside ]; then
    exec "$here/private_tmp.sh" "$here/check_log_untouched.sh" "$build" --inside
fi

log=/tmp/mirvane.log
printf '7\nsomebody else'"'"'s log\n' >"$log"
chmod 0640 "$log"
# Another user's where this process can give it away (not as root of a user
# namespace that maps only itself).
chown 65534:65534 "$log" 2>/dev/null || true
identity() { stat -c '%d %i %u %g %a %s %Y' "$log" && md5sum <"$log"; }
before=$(identity)

# Whether they pass is for the other tests to say; here only the log counts.
"$build/tests/log_tests" >/dev/null 2>&1 || true
"$build/tests/boundary_tests" --gtest_filter='LogFile.*:SignalPath.*:Lifecycle.*' >/dev/null 2>&1 || true
"$here/hosts/host_matrix.sh" "$build" >/dev/null 2>&1 || true
"$build/tools/make_demo_signal" "$build/log-check-input.wav"
LV2_PATH="$build/lv2" "$here/private_tmp.sh" "$build/tools/render" "$mirvane_uri" \
    "$build/log-check-input.wav" "$build/log-check-output.wav" curve=14 >/dev/null
rm -f "$build/log-check-input.wav" "$build/log-check-output.wav"

after=$(identity)
if [ "$before" != "$after" ]; then
    echo "the log at $log changed:"
    echo "before: $before"
    echo "after:  $after"
    exit 1
fi
echo "the log at $log is as it was: $after"
