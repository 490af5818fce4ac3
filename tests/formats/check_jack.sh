#!/bin/sh
# The JACK program against a dummy JACK server of its own, with its window
# on the display run_under_xvfb.sh gives: it answers --help, registers its
# ports, reports on them the latency of its default quality (the frames the
# LV2 HQ edition's latency port reports at the server's rate), and plays a
# signal: JACK's metronome into its input, its output recorded by jack_rec,
# not silent (the dummy server's capture port, recorded beside it, is), and
# its window shows the UI moving with that signal (the meters), and a click
# on a quality there reaches the plug-in and its latency the ports. With
# MIRVANE_PICTURES set, the window goes there as jack-program.png.
# Usage: check_jack.sh PROGRAM BUILD_DIR, under tests/ui/run_under_xvfb.sh.
set -u
program=$1
build=$2
fail() {
    echo "FAIL: $*"
    exit 1
}
for needed in jackd:jackd2 jack_lsp:jackd2 jack_metro:jackd2 jack_rec:jackd2; do
    command -v "${needed%%:*}" >/dev/null ||
        { echo "SKIP: ${needed%%:*} is not installed (package ${needed#*:})"; exit 77; }
done
"$program" --help | grep -q '^Usage: mirvane-skelt-hq' || fail "--help prints no usage"
"$program" --no-such-option >/dev/null 2>&1 && fail "an unknown option is not refused"

work=$(mktemp -d)
server="mirvane-jack-check-$$"
export JACK_DEFAULT_SERVER="$server"
# The clients end first and the server last, so that each takes down what
# it made in /dev/shm, which every JACK server on the machine shares; what a
# client killed in its stride leaves there of this server is removed by name.
pids=""
jackd_pid=""
# A process that has not ended 10 s after SIGTERM is named, with what each of
# its threads waits in, and killed: once in a loaded test run something here
# did not end, and the test waited out its whole timeout saying nothing.
stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then
        echo "NOTE: $(cat "/proc/$1/comm" 2>/dev/null) ($1) still runs 10 s after SIGTERM; its threads wait in:"
        for task in /proc/"$1"/task/*; do echo "  $(cat "$task/comm" 2>/dev/null): $(cat "$task/wchan" 2>/dev/null)"; done
        kill -KILL "$1" 2>/dev/null
    fi
    wait "$1" 2>/dev/null
}
cleanup() {
    for pid in $pids; do stop "$pid"; done
    [ -n "$jackd_pid" ] && stop "$jackd_pid"
    rm -f /dev/shm/jack_sem.*_"$server"_*
    rm -rf "$work"
}
trap cleanup EXIT
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.out" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.out"; echo "SKIP: the dummy JACK server did not start"; exit 77; }

"$program" >"$work/program.out" 2>&1 &
pids="$! $pids"
client="mirvane-skelt HQ"
for _ in $(seq 100); do jack_lsp | grep -qx "$client:out" && break; sleep 0.1; done
jack_lsp | grep -qx "$client:in" && jack_lsp | grep -qx "$client:out" ||
    { cat "$work/program.out"; fail "the program registered no ports in and out"; }
echo "PASS: registers $client:in and $client:out"

# The default quality at 48 kHz, as the LV2 edition reports it rendering a
# moment of the dummy server's silence.
jack_rec -f "$work/moment.wav" -d 0.2 system:capture_1 >/dev/null 2>&1
expected=$(LV2_PATH="$build/lv2" "$build/tools/render" https://mirvane.org/plugins/mirvane-skelt-hq \
    "$work/moment.wav" "$work/moment-out.wav" | sed -n 's/^latency: \([0-9]*\) frames$/\1/p')
[ -n "$expected" ] || fail "the LV2 HQ edition reports no latency"
jack_lsp -l "$client:out" >"$work/latency.out"
grep -q "port capture latency = \[ $expected $expected \]" "$work/latency.out" ||
    { cat "$work/latency.out"; fail "the output's capture latency is not $expected frames"; }
jack_lsp -l "$client:in" >"$work/latency.out"
grep -q "port playback latency = \[ $expected $expected \]" "$work/latency.out" ||
    { cat "$work/latency.out"; fail "the input's playback latency is not $expected frames"; }
echo "PASS: reports $expected frames of latency on its ports"

jack_metro -b 240 -f 440 -A 0.5 -D 100 -n metro >/dev/null 2>&1 &
pids="$! $pids"
for _ in $(seq 50); do jack_lsp | grep -q '^metro:' && break; sleep 0.1; done
jack_connect "metro:240_bpm" "$client:in" || fail "cannot connect the metronome to the input"
jack_rec -f "$work/out.wav" -d 2 "$client:out" >/dev/null 2>&1 &
recording=$!
jack_rec -f "$work/silence.wav" -d 2 system:capture_1 >/dev/null 2>&1
wait "$recording"
"$build/tools/wav_compare" "$work/silence.wav" "$work/out.wav" 0.01 --frames 48000 >"$work/compare.out" &&
    { cat "$work/compare.out"; fail "its output stayed silent while the metronome played into it"; }
grep -q 'largest difference' "$work/compare.out" || { cat "$work/compare.out"; fail "no recording to compare"; }
echo "PASS: plays the metronome through ($(cat "$work/compare.out"), against the silent capture port)"

# The window is named after the JACK client.
# A beat is 250 ms: pictures taken a whole number of beats apart can match,
# so the waits between them are not. On a busy machine the window may miss
# a few idle calls: up to six more moments over about seven seconds.
"$build/tools/screenshot" "$client" "$work/first.png" 10 >/dev/null || fail "no window named \"$client\""
moved=""
for wait in 0.33 0.61 1.13 1.37 1.69 2.09; do
    sleep "$wait"
    "$build/tools/screenshot" "$client" "$work/later.png" 5 >/dev/null
    cmp -s "$work/first.png" "$work/later.png" || { moved=yes; break; }
done
[ -n "$moved" ] || fail "its window shows the same picture at seven moments while it plays"
echo "PASS: its window shows the UI, moving with the signal"

# A click on the quality's "oversampled" (where the layout puts it at scale 1)
# goes from the UI to the plug-in, whose new latency reaches the ports.
if command -v xdotool >/dev/null; then
    oversampled=$(LV2_PATH="$build/lv2" "$build/tools/render" https://mirvane.org/plugins/mirvane-skelt-hq \
        "$work/moment.wav" "$work/moment-out.wav" quality=2 | sed -n 's/^latency: \([0-9]*\) frames$/\1/p')
    window=$(xdotool search --name "^$client\$" | head -n 1)
    xdotool mousemove --window "$window" 610 371 click 1
    for _ in $(seq 30); do
        jack_lsp -l "$client:out" | grep -q "port capture latency = \[ $oversampled $oversampled \]" && break
        sleep 0.1
    done
    jack_lsp -l "$client:out" >"$work/latency.out"
    grep -q "port capture latency = \[ $oversampled $oversampled \]" "$work/latency.out" ||
        { cat "$work/latency.out"; fail "after a click on \"oversampled\" the latency is not $oversampled frames"; }
    echo "PASS: a click on \"oversampled\" in its window moves its ports' latency to $oversampled frames"
else
    echo "SKIP: a click in its window: xdotool is not installed (package xdotool)"
fi
[ -n "${MIRVANE_PICTURES:-}" ] && mkdir -p "$MIRVANE_PICTURES" && cp "$work/later.png" "$MIRVANE_PICTURES/jack-program.png"
exit 0
