#!/bin/sh
# The plug-in's own UI in Ardour's window: Ardour 7's GUI under Xvfb opens a
# session that holds the plug-in, with the plug-in's window saved as open
# (as Ardour saves it when a musician leaves it open), and the track
# monitoring its input, which Ardour's Dummy backend feeds with a sine sweep.
# Checks that the window shows the plug-in's own UI, that the UI fills it,
# and that the UI moves with the signal (instance access). With
# MIRVANE_PICTURES set, the window goes there as ardour.png.
# A prepared configuration skips what a first start asks: the welcome wizard
# (the marker file of a configuration that has been used), the Audio/MIDI
# Setup (the Dummy backend, which Ardour hides by default, started at once)
# and the "Engine I/O device has changed" question (the same device as the
# session was recorded with).
# Prints PASS, FAIL or SKIP lines and exits non-zero on a failure.
# Usage: ardour_window.sh BUILD_DIR WORK_DIR SESSION_FILE [vst3 | strip], vst3
# for a session holding the HQ edition's VST3 (found in $HOME/.vst3), whose
# UI is DPF's window with the same face; its picture is ardour-vst3.png.
# With strip, for a session holding the HQ edition: no plug-in window, but
# Ardour's mixer, where the HQ edition draws its picture in the track's
# strip (the inline display); its picture is ardour-strip.png.
set -u
build=$1
work=$2/window
session_file=$3
format=${4:-lv2}
shown="Ardour's window"
processor_name="mirvane-skelt"
ui_name="mirvane-skelt UI"
picture=ardour.png
if [ "$format" = vst3 ]; then
    shown="Ardour's VST3 window"
    processor_name="mirvane-skelt HQ"
    ui_name="mirvane-skelt HQ UI"
    picture=ardour-vst3.png
elif [ "$format" = strip ]; then
    shown="Ardour's mixer strip"
    processor_name="mirvane-skelt HQ"
    picture=ardour-strip.png
fi
. "$(dirname "$0")/report.sh"
for needed in ardour:ardour Xvfb:xvfb xwininfo:x11-utils xdotool:xdotool; do
    if ! command -v "${needed%%:*}" >/dev/null; then
        skip "${needed%%:*} is not installed (package ${needed#*:})"
        exit 0
    fi
done
[ -x "$build/tools/screenshot" ] ||
    { skip "tools/screenshot was not built (packages libx11-dev, libcairo2-dev)"; exit 0; }

mkdir -p "$work/config/ardour7" "$work/cache"
# A VST3 is known to Ardour from the cache its scanner wrote for the caller.
[ "$format" = vst3 ] && [ -d "${XDG_CACHE_HOME:-}/ardour7" ] && cp -r "$XDG_CACHE_HOME/ardour7" "$work/cache/"
session_dir="$work/session"
rm -rf "$session_dir"
cp -r "$(dirname "$session_file")" "$session_dir"
session="$session_dir/$(basename "$session_file")"
touch "$work/config/ardour7/.a7"
device=$(sed -n 's/.*<EngineHints [^>]*input-device="\([^"]*\)".*/\1/p' "$session")
cat >"$work/config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="$device" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
# Ardour names a processor's window after its route and its own id; 34
# pixels above the UI are Ardour's preset bar.
route=$(sed -n 's/.*<Route [^>]* id="\([0-9]*\)" name="Guitar".*/\1/p' "$session")
processor=$(sed -n "s/.*<Processor id=\"\([0-9]*\)\" name=\"$processor_name\".*/\1/p" "$session")
if [ "$format" != strip ]; then
    sed -i -e "s|^</Session>|  <Extra><UI><Window name=\"P-$route-$processor\" visible=\"1\" x-off=\"0\" y-off=\"0\" \
x-size=\"960\" y-size=\"634\"/></UI></Extra>\n</Session>|" "$session"
fi
sed -i -e 's/name="session-monitoring" value=""/name="session-monitoring" value="MonitorInput"/' "$session"

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
sleep 1
export DISPLAY=":$(cat "$work/display")"
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" LV2_PATH="$build/lv2" \
    timeout 150 ardour "$session" >"$work/ardour.out" 2>&1 &
ardour_pid=$!
stop() {
    kill "$ardour_pid" 2>/dev/null
    wait "$ardour_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
}

if [ "$format" = strip ]; then
    # The editor first, then the mixer in its place (Alt+M, Ardour's
    # "show mixer"), with the sweep playing through the track.
    if ! "$build/tools/screenshot" " - Ardour" "$work/editor.png" 90 >/dev/null; then
        "$build/tools/screenshot" - "$work/screen.png" 1 >/dev/null
        tail -n 20 "$work/ardour.out"
        fail "no session window within 90 s (Ardour's screen: $work/screen.png)"
        stop
        exit 1
    fi
    # The picture's curve is the UI's orange; nothing else in Ardour's dark
    # theme is. Alt+M again every few seconds until the mixer shows it: a
    # slow machine may not have taken the first.
    drawn=0
    for try in 1 2 3 4 5 6 7 8 9 10; do
        sleep 3
        if [ $((try % 3)) -eq 1 ]; then
            main=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "[^"]* - Ardour".*/\1/p' | head -n 1)
            xdotool windowfocus --sync "$main" key alt+m 2>/dev/null || xdotool key --window "$main" alt+m
            sleep 1
        fi
        "$build/tools/screenshot" " - Ardour" "$work/mixer-first.png" 5 >/dev/null
        drawn=$("$build/tools/picture_diff" --count 255,155,61 "$work/mixer-first.png" 2>/dev/null || echo 0)
        [ "$drawn" -ge 100 ] && break
    done
    # The left of the window, where the strip is, two seconds apart: the
    # window's width, which Ardour sizes a few pixels differently from run to
    # run, does not count.
    "$build/tools/screenshot" " - Ardour" "$work/mixer-first.png" 5 640x713 >/dev/null
    sleep 2
    "$build/tools/screenshot" " - Ardour" "$work/mixer-later.png" 5 640x713 >/dev/null
    drawn=$("$build/tools/picture_diff" --count 255,155,61 "$work/mixer-later.png" 2>/dev/null || echo 0)
    if [ "$drawn" -ge 100 ]; then
        pass "the HQ edition draws its picture in the Guitar track's strip ($drawn pixels of its curve)"
    else
        fail "no picture of the HQ edition in the mixer ($drawn pixels of its curve's colour; $work/mixer-later.png)"
    fi
    if ! cmp -s "$work/mixer-first.png" "$work/mixer-later.png"; then
        pass "the strip's picture moves with the signal Ardour plays through the plug-in"
    else
        fail "the mixer shows the same picture two seconds apart while a sweep plays through it"
    fi
    [ -n "${MIRVANE_PICTURES:-}" ] && cp "$work/mixer-later.png" "$MIRVANE_PICTURES/$picture"
    stop
    report_exit
    exit
fi
if ! "$build/tools/screenshot" "$ui_name" "$work/ui-first.png" 90 >/dev/null; then
    xwininfo -root -tree >"$work/tree" 2>&1
    "$build/tools/screenshot" - "$work/screen.png" 1 >/dev/null
    tail -n 20 "$work/ardour.out"
    grep '"' "$work/tree" | grep -v 'has no name' | head -n 20
    fail "no window with the plug-in's own UI within 90 s (Ardour's screen: $work/screen.png)"
    stop
    exit 1
fi
sleep 2
ui=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$ui_name\".*/\1/p" | head -n 1)
if [ -z "$ui" ]; then
    xwininfo -root -tree | grep '"' | grep -v 'has no name' | head -n 20
    fail "no window named exactly \"$ui_name\""
    stop
    exit 1
fi
parent=$(xwininfo -children -id "$ui" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
size_of() { xwininfo -id "$1" | sed -n 's/.*Width: \([0-9]*\)/\1/p; s/.*Height: \([0-9]*\)/\1/p' | tr '\n' x; }
ui_size=$(size_of "$ui")
parent_size=$(size_of "$parent")
if xwininfo -root -tree | grep -q '"Guitar: mirvane-skelt'; then
    pass "opens the plug-in's window on the Guitar track with the plug-in's own UI in it"
else
    fail "the plug-in's UI is not in a window of Guitar's"
fi
if [ "$ui_size" = "$parent_size" ]; then
    pass "the UI fills the room Ardour gives it (${ui_size%x})"
else
    fail "the UI is ${ui_size%x} in a room of ${parent_size%x}"
fi
"$build/tools/screenshot" "$ui_name" "$work/ui-later.png" 5 >/dev/null
if ! cmp -s "$work/ui-first.png" "$work/ui-later.png"; then
    pass "the UI moves with the signal Ardour plays through the plug-in"
else
    fail "the UI shows the same picture two seconds apart while a sweep plays through it"
fi
if [ -n "${MIRVANE_PICTURES:-}" ]; then
    "$build/tools/screenshot" "Guitar: mirvane-skelt" "$MIRVANE_PICTURES/$picture" 5 >/dev/null
fi
stop
report_exit
