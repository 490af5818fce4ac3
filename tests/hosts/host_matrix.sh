#!/bin/sh
# Runs the built bundle in the Debian LV2 hosts that work headless and checks
# what each one renders against the project's own lilv host (tools/render).
# A host that is missing or cannot run here is skipped with the reason printed.
# It runs with a /tmp of its own (tests/private_tmp.sh), since it reads and
# removes the plug-in's log file.
# Usage: host_matrix.sh BUILD_DIR
set -u
[ "${MIRVANE_PRIVATE_TMP:-}" = 1 ] || exec "$(dirname "$0")/../private_tmp.sh" "$0" "$@"
build=$(cd "$1" && pwd)
export LV2_PATH="$build/lv2"
. "$(dirname "$0")/../../scripts/common.sh"
uri=$mirvane_uri
tools="$build/tools"
work=$(mktemp -d)
log=/tmp/mirvane.log
failed=0
passed=0

jackd_pid=""
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
skip() { echo "SKIP: $1"; }

"$tools/make_demo_signal" "$work/input.wav" || exit 1
# Controls that keep both outputs inside [-1, 1], since some hosts clip.
settings="curve=14 level=20 band=1"

# lv2apply runs the plug-in one frame per call.
if command -v lv2apply >/dev/null; then
    "$tools/render" "$uri" "$work/input.wav" "$work/own-1.wav" --block 1 $settings >/dev/null
    if lv2apply -i "$work/input.wav" -o "$work/lv2apply.wav" -c curve 14 -c level 20 -c band 1 "$uri" &&
        "$tools/wav_compare" "$work/lv2apply.wav" "$work/own-1.wav"; then
        pass "lv2apply renders what the lilv host renders with 1-frame blocks"
    else
        fail "lv2apply"
    fi
else
    skip "lv2apply is not installed (package lilv-utils)"
fi

"$tools/render" "$uri" "$work/input.wav" "$work/own-256.wav" --block 256 $settings >/dev/null

if command -v lv2file >/dev/null; then
    if lv2file -i "$work/input.wav" -o "$work/lv2file.wav" -b 256 -p curve:14 -p level:20 -p band:1 "$uri" \
        >"$work/lv2file.out" 2>&1 && "$tools/wav_compare" "$work/lv2file.wav" "$work/own-256.wav"; then
        pass "lv2file renders what the lilv host renders with 256-frame blocks"
    else
        cat "$work/lv2file.out"
        fail "lv2file"
    fi
else
    skip "lv2file is not installed (package lv2file)"
fi

if command -v lv2proc >/dev/null; then
    if lv2proc -i "$work/input.wav" -o "$work/lv2proc.wav" -n 256 -c curve:14 -c level:20 -c band:1 "$uri" \
        2>"$work/lv2proc.err" && "$tools/wav_compare" "$work/lv2proc.wav" "$work/own-256.wav"; then
        pass "lv2proc renders what the lilv host renders with 256-frame blocks"
    else
        cat "$work/lv2proc.err"
        fail "lv2proc"
    fi
else
    skip "lv2proc is not installed (package lv2proc)"
fi

if command -v lv2bench >/dev/null; then
    if lv2bench "$uri" >"$work/lv2bench.out" 2>&1 && grep -q "$uri" "$work/lv2bench.out"; then
        pass "lv2bench runs it: $(grep "$uri" "$work/lv2bench.out")"
    else
        cat "$work/lv2bench.out"
        fail "lv2bench"
    fi
else
    skip "lv2bench is not installed (package lilv-utils)"
fi

# jalv as a JACK client of a server with the dummy driver: no sound card needed.
if ! command -v jalv >/dev/null || ! command -v jackd >/dev/null; then
    skip "jalv with JACK: jalv or jackd is not installed (packages jalv, jackd2)"
else
    server="mirvane-test-$$"
    jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.out" 2>&1 &
    jackd_pid=$!
    sleep 2
    if ! kill -0 "$jackd_pid" 2>/dev/null; then
        skip "jalv with JACK: the dummy JACK server did not start: $(tail -n 1 "$work/jackd.out")"
        jackd_pid=""
    else
        rm -f "$log"
        # Curve 3 when it starts, then curve 14 typed at jalv's prompt: each
        # load appends its lines to the log, so the lines show run() ran.
        (sleep 2; echo "curve = 14"; sleep 2) | JACK_DEFAULT_SERVER="$server" timeout 20 jalv -c curve=3 "$uri" \
            >"$work/jalv.out" 2>&1
        if grep -q "bspline:" "$log" 2>/dev/null && grep -q "hermite:" "$log" 2>/dev/null; then
            pass "jalv runs it on a dummy JACK server and takes a control change"
        else
            cat "$work/jalv.out"
            fail "jalv with JACK"
        fi
        kill "$jackd_pid" 2>/dev/null
        wait "$jackd_pid" 2>/dev/null
        jackd_pid=""
    fi
fi

echo "hosts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
