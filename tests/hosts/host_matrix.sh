#!/bin/sh
# Runs the built bundle, and the HQ edition's VST3, in the Debian hosts that
# work headless and checks what each one renders against the project's own
# lilv host (tools/render).
# A host that is missing or cannot run here is skipped with the reason
# printed; with none at all the matrix exits 77, skipped.
# It runs with a /tmp of its own (tests/private_tmp.sh), since it reads and
# removes the plug-in's log file.
# Usage: host_matrix.sh BUILD_DIR
set -u
if [ "${1:-}" != --in-private-tmp ]; then
    exec "$(dirname "$0")/../private_tmp.sh" "$(cd "$(dirname "$0")" && pwd)/host_matrix.sh" --in-private-tmp "$@"
fi
shift
build=$(cd "$1" && pwd)
export LV2_PATH="$build/lv2"
# MIRVANE_PICTURES: a folder for the hosts' pictures (scripts/make_pictures.sh).
[ -n "${MIRVANE_PICTURES:-}" ] && mkdir -p "$MIRVANE_PICTURES"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/common.sh"
uri=$mirvane_uri
hq_uri=$mirvane_hq_uri
tools="$build/tools"
work=$(mktemp -d)
log=/tmp/mirvane.log
. "$here/report.sh"

jackd_pid=""
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    [ -n "${MIRVANE_KEEP_WORK:-}" ] && cp "$work"/*.png "$MIRVANE_KEEP_WORK"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT


"$tools/make_demo_signal" "$work/input.wav" || exit 1
# Controls that keep both outputs inside [-1, 1], since some hosts clip.
settings="curve=14 level=20 band=1"

# lv2apply runs the plug-in one frame per call; the HQ edition at quality 0
# renders what the original renders.
if command -v lv2apply >/dev/null; then
    "$tools/render" "$uri" "$work/input.wav" "$work/own-1.wav" --block 1 $settings >/dev/null
    if lv2apply -i "$work/input.wav" -o "$work/lv2apply.wav" -c curve 14 -c level 20 -c band 1 "$uri" &&
        "$tools/wav_compare" "$work/lv2apply.wav" "$work/own-1.wav"; then
        pass "lv2apply renders what the lilv host renders with 1-frame blocks"
    else
        fail "lv2apply"
    fi
    if lv2apply -i "$work/input.wav" -o "$work/lv2apply-hq.wav" -c curve 14 -c level 20 -c band 1 -c quality 0 \
        "$hq_uri" && "$tools/wav_compare" "$work/lv2apply-hq.wav" "$work/own-1.wav"; then
        pass "lv2apply renders the HQ edition at quality 0 as the original, bit for bit"
    else
        fail "lv2apply with the HQ edition"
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

# jalv as a JACK client of a server with the dummy driver: no sound card
# needed. Its generic UIs (GTK 3 and Qt 5) run under Xvfb.
if ! command -v jackd >/dev/null; then
    skip "jalv, jalv.gtk3 and jalv.qt5: jackd is not installed (package jackd2)"
else
    server="mirvane-test-$$"
    jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.out" 2>&1 &
    jackd_pid=$!
    sleep 2
    if ! kill -0 "$jackd_pid" 2>/dev/null; then
        skip "jalv: the dummy JACK server did not start: $(tail -n 1 "$work/jackd.out")"
        jackd_pid=""
    fi
fi
export JACK_DEFAULT_SERVER="${server:-}"

if [ -z "$jackd_pid" ]; then
    :
elif ! command -v jalv >/dev/null; then
    skip "jalv is not installed (package jalv)"
else
    rm -f "$log"
    # Curve 3 when it starts, then curve 14 typed at jalv's prompt: each
    # load appends its lines to the log, so the lines show run() ran.
    (sleep 2; echo "curve = 14"; sleep 2) | timeout 20 jalv -c curve=3 "$uri" >"$work/jalv.out" 2>&1
    if grep -q "bspline:" "$log" 2>/dev/null && grep -q "hermite:" "$log" 2>/dev/null; then
        pass "jalv runs it on a dummy JACK server and takes a control change"
    else
        cat "$work/jalv.out"
        fail "jalv with JACK"
    fi
    # The HQ edition: jalv offers the worker, through which its log is written.
    rm -f "$log"
    (sleep 2; echo "curve = 14"; sleep 2) | timeout 20 jalv -c curve=3 -c quality=2 "$hq_uri" >"$work/jalv-hq.out" 2>&1
    if grep -q "bspline:" "$log" 2>/dev/null && grep -q "hermite:" "$log" 2>/dev/null; then
        pass "jalv runs the HQ edition at quality 2 and takes a control change, its log written by jalv's worker"
    else
        cat "$work/jalv-hq.out"
        fail "jalv with the HQ edition"
    fi
fi

# jalv's UIs: the window appears, and the plug-in runs. The generic UI of
# jalv.gtk3 starts from a preset, so the log shows its curve (14, "octave",
# a Hermite curve of 9 points); jalv.qt5 has no preset option.
# Under a full machine the JACK server now and then refuses a new client
# ("Failed to connect to audio system"); such a run is tried once more.
jack_refused() { grep -q "Failed to connect to audio system" "$1" 2>/dev/null; }
gui_check() {
    gui_check_once "$@" && return 0
    jack_refused "$work/jalv-$1.out" && { sleep 1; gui_check_once "$@"; }
}
gui_check_once() {
    front=$1
    shift
    rm -f "$log"
    timeout 30 "jalv.$front" "$@" "$uri" >"$work/jalv-$front.out" 2>&1 &
    gui_pid=$!
    if "$tools/screenshot" "${window_name:-mirvane-skelt}" "$work/jalv-$front.png" 15 >/dev/null; then
        appeared=1
        xwininfo -root -tree >"$work/jalv-$front.tree" 2>&1
        if [ -n "${open_curve_list:-}" ]; then
            # For the README: the curve list, open below its control.
            window=$(xdotool search --name "mirvane-skelt" | head -n 1)
            xdotool mousemove --window "$window" 400 143 click 1
            sleep 1
            "$tools/screenshot" - "$work/jalv-gtk3-curves.png" 5 >/dev/null
            # And the presets, in jalv's menu.
            xdotool key Escape mousemove --window "$window" 70 12 click 1
            sleep 1
            "$tools/screenshot" - "$work/jalv-gtk3-presets.png" 5 >/dev/null
        fi
    else
        appeared=0
    fi
    kill "$gui_pid" 2>/dev/null
    wait "$gui_pid" 2>/dev/null
    [ "$appeared" -eq 1 ]
}
# Whether suil's module that embeds an X11 UI in the toolkit can load: for Qt 5
# it needs libqt5x11extras5, which jalv does not depend on.
suil_embeds_x11_in() {
    module=$(ls /usr/lib/*/suil-0/libsuil_x11_in_"$1".so 2>/dev/null | head -n 1)
    if [ -z "$module" ]; then
        suil_missing="no suil-0/libsuil_x11_in_$1.so (package libsuil-0-0)"
        return 1
    fi
    unresolved=$(ldd "$module" 2>/dev/null | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p' | tr '\n' ' ')
    [ "$1" = qt5 ] && [ -n "$unresolved" ] && unresolved="$unresolved(package libqt5x11extras5)"
    suil_missing="its module lacks $unresolved"
    [ -z "$unresolved" ]
}
if [ -z "$jackd_pid" ]; then
    :
elif ! command -v Xvfb >/dev/null; then
    skip "jalv.gtk3 and jalv.qt5: Xvfb is not installed (package xvfb)"
elif [ ! -x "$tools/screenshot" ]; then
    skip "jalv.gtk3 and jalv.qt5: tools/screenshot was not built (packages libx11-dev, libcairo2-dev)"
else
    Xvfb -displayfd 3 -screen 0 1280x1280x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
    xvfb_pid=$!
    sleep 1
    export DISPLAY=":$(cat "$work/display")"
    if ! command -v jalv.gtk3 >/dev/null; then
        skip "jalv.gtk3 is not installed (package jalv)"
    elif gui_check gtk3 -g -p "$uri#preset-octave-fuzz" &&
        grep -q "hermite:" "$log" 2>/dev/null && grep -q "control points: 9 delta:0.300000" "$log"; then
        pass "jalv.gtk3 shows its generic UI under Xvfb, started from a preset"
    else
        cat "$work/jalv-gtk3.out"
        fail "jalv.gtk3, generic UI"
    fi
    # The plug-in's own UI, which both pick by default: jalv names it, and
    # its window appears inside jalv's. Then xkill on the UI's window, as a
    # musician does to a window that looks stuck: the server drops the UI's
    # connection, and jalv must go on and still answer (Ctrl+Q quits it).
    xkill_check() {
        xkill_check_once "$1" && return 0
        jack_refused "$work/jalv-$1-xkill.out" && { sleep 1; xkill_check_once "$1"; }
    }
    xkill_check_once() {
        front=$1
        rm -f "$log"
        timeout 30 "jalv.$front" "$uri" >"$work/jalv-$front-xkill.out" 2>&1 &
        jalv_pid=$!
        "$tools/screenshot" "mirvane-skelt UI" "$work/jalv-$front-xkill.png" 15 >/dev/null
        ui=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "mirvane-skelt UI".*/\1/p' | head -n 1)
        answered=1
        if [ -n "$ui" ] && xkill -id "$ui" >/dev/null 2>&1; then
            sleep 2
            if kill -0 "$jalv_pid" 2>/dev/null; then
                main=$(xdotool search --pid "$jalv_pid" --name mirvane-skelt 2>/dev/null | head -n 1)
                xdotool windowfocus --sync "$main" mousemove --window "$main" 100 100 key ctrl+q 2>/dev/null
                for _ in $(seq 30); do kill -0 "$jalv_pid" 2>/dev/null || { answered=0; break; }; sleep 0.1; done
            fi
        fi
        kill "$jalv_pid" 2>/dev/null
        wait "$jalv_pid" 2>/dev/null
        return "$answered"
    }
    for front in gtk3 qt5; do
        if ! command -v "jalv.$front" >/dev/null; then
            skip "jalv.$front is not installed (package jalv)"
        elif ! suil_embeds_x11_in "$front"; then
            skip "jalv.$front with the plug-in's UI: suil cannot embed an X11 UI in $front here ($suil_missing)"
        elif window_name="mirvane-skelt UI" gui_check "$front" && grep -q "^UI: *$uri#ui" "$work/jalv-$front.out" &&
            grep -q '^ .*"mirvane-skelt UI": ()' "$work/jalv-$front.tree" &&
            grep -q "control points: " "$log" 2>/dev/null; then
            pass "jalv.$front embeds the plug-in's own UI under Xvfb"
            if ! command -v xkill >/dev/null || ! command -v xdotool >/dev/null; then
                skip "jalv.$front with the UI's window killed: xkill and xdotool are needed (packages x11-utils, xdotool)"
            elif xkill_check "$front"; then
                pass "jalv.$front goes on when the UI's window is killed (xkill), and quits on Ctrl+Q"
            else
                cat "$work/jalv-$front-xkill.out"
                fail "jalv.$front with the UI's window killed"
            fi
        else
            cat "$work/jalv-$front.out" "$work/jalv-$front.tree"
            fail "jalv.$front with the plug-in's UI"
        fi
    done
    # scripts/make_pictures.sh keeps the pictures; the curve list is drawn
    # with the first curve selected, so that it opens in full.
    if [ -n "${MIRVANE_PICTURES:-}" ] && command -v xdotool >/dev/null; then
        cp "$work/jalv-gtk3.png" "$MIRVANE_PICTURES/"
        open_curve_list=1 gui_check gtk3 -g && cp "$work/jalv-gtk3-curves.png" "$work/jalv-gtk3-presets.png" "$MIRVANE_PICTURES/"
    fi
    kill "$xvfb_pid" 2>/dev/null
fi
if [ -n "$jackd_pid" ]; then
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=""
fi

# A host check of its own: its lines shown and counted; a non-zero exit
# without a FAIL line counts as one.
host_check() {
    "$@" >"$work/check.out" 2>&1
    status=$?
    cat "$work/check.out"
    passed=$((passed + $(grep -c '^PASS' "$work/check.out")))
    failed=$((failed + $(grep -c '^FAIL' "$work/check.out")))
    skipped=$((skipped + $(grep -c '^SKIP' "$work/check.out")))
    [ "$status" -ne 0 ] && ! grep -q '^FAIL' "$work/check.out" && failed=$((failed + 1))
}

# Ardour, headless, with its own tools and the Dummy backend: both plug-ins.
for plugin in "$uri" "$hq_uri"; do
    host_check "$here/ardour_check.sh" "$build" "$work" "$plugin"
done
# And the HQ edition's VST3 (formats/), against the LV2 edition's render.
host_check "$here/ardour_check.sh" "$build" "$work" "$hq_uri" vst3

# MOD's pedalboard software (the test kit beside the project): both plug-ins
# as the project's pedals.
host_check "$here/mod_check.sh" "$build" "$work"

# Qtractor: its engine needs the ALSA sequencer as well as JACK. Without
# /dev/snd/seq (no snd-seq kernel module, as in a VM) it starts, says "The
# audio/MIDI engine could not be started" and opens no session (seen with
# Qtractor 0.9.31 and JACK's dummy driver under Xvfb).
if [ ! -e /dev/snd/seq ]; then
    skip "Qtractor: its audio/MIDI engine needs the ALSA sequencer (/dev/snd/seq, kernel module snd-seq), which this machine has not"
elif ! command -v qtractor >/dev/null; then
    skip "Qtractor is not installed (package qtractor)"
else
    skip "Qtractor: no session with the plug-in is made here yet (it was tried only on machines without the ALSA sequencer)"
fi

# Audacity, scripted, with the machine's other LV2 folders hidden from it.
host_check "$here/audacity_check.sh" "$build" "$work"

# PipeWire's filter chain, on a daemon of its own.
host_check "$here/pipewire_check.sh" "$build" "$work"

echo "hosts: $passed passed, $failed failed, $skipped skipped"
# No host ran: skipped, as ctest says it (SKIP_RETURN_CODE), not passed.
if [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then
    echo "SKIP: no host check ran"
    exit 77
fi
report_exit
