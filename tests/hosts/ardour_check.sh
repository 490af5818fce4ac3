#!/bin/sh
# The plug-in in Ardour, headless, with Ardour's own tools: a session with a
# mono master and a mono track (strict I/O, as Ardour makes them), the
# plug-in on it with a factory preset, a take recorded for real from the
# Dummy backend's sweep generator, then checks that
# - Ardour discovers the plug-in and lists every factory preset,
# - the curve control offers a distinct label for each curve,
# - Ardour's export equals the project's own render of the recorded take
#   with the same preset, bit for bit after a one-second lead-in (before it,
#   Ardour's running instance has settled its smoothers, a fresh one has not)
#   and as many frames earlier as the plug-in's latency (Ardour compensates
#   it, the render does not),
# - the controls and the preset name survive saving and reopening,
# - and, for the original and the VST3, Ardour's GUI shows the plug-in's own
#   UI in its window; for the HQ edition, its picture in the track's mixer
#   strip (ardour_window.sh).
# Prints PASS, FAIL or SKIP lines and exits non-zero on a failure.
# Usage: ardour_check.sh BUILD_DIR WORK_DIR [PLUGIN_URI [vst3]], the original
# by default; for the HQ edition, its default quality; with vst3, the HQ
# edition's VST3 (formats/), compared with the LV2 HQ edition's render.
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/common.sh"
plugin_uri=${3:-$mirvane_uri}
format=${4:-lv2}
shown="Ardour"
[ "$plugin_uri" = "$mirvane_uri" ] || shown="Ardour, HQ edition"
[ "$format" = vst3 ] && shown="Ardour, HQ edition as VST3"
work="$2/ardour-$(echo "$plugin_uri" | sed 's/.*\///')-$format"
mkdir -p "$work"
preset_label="Octave fuzz"
preset_uri="$mirvane_uri#preset-octave-fuzz"
. "$here/report.sh"

if ! command -v ardour7-lua >/dev/null || ! command -v ardour7-new_session >/dev/null; then
    skip "ardour7-lua is not installed (package ardour)"
    exit 0
fi

# Ardour's configuration and plug-in cache go to the work folder, and it
# sees only the built bundle.
export XDG_CONFIG_HOME="$work/ardour-config" XDG_CACHE_HOME="$work/ardour-cache"
export LV2_PATH="$build/lv2"
export SESSION_DIR="$work/ardour-session" SESSION_NAME=check PLUGIN_URI="$plugin_uri" PRESET_LABEL="$preset_label"
export PLUGIN_TYPE=LV2
ardour() { timeout 180 "$@" 2>"$work/ardour.err"; }
if [ "$format" = vst3 ]; then
    # The VST3 where Ardour looks for one, in a home of the check's own, and
    # validated by Ardour's own scanner, which writes the cache Ardour reads.
    vst3="$build/bin/mirvane-skelt-hq.vst3"
    scanner=/usr/lib/ardour7/ardour-vst3-scanner
    if [ ! -d "$vst3" ]; then
        skip "no VST3 built (formats/ needs dpf-source)"
        exit 0
    fi
    if [ ! -x "$scanner" ]; then
        skip "Ardour's VST3 scanner is not installed (package ardour)"
        exit 0
    fi
    export HOME="$work/home"
    mkdir -p "$HOME/.vst3"
    ln -sfn "$vst3" "$HOME/.vst3/"
    if LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f -v "$HOME/.vst3/mirvane-skelt-hq.vst3" \
        >"$work/scan.out" 2>&1 && grep -q "^\[Info\]: Found Plugin: mirvane-skelt HQ\$" "$work/scan.out" &&
        grep -q 'n_inputs="1" n_outputs="1"' "$work/scan.out"; then
        pass "Ardour's VST3 scanner validates it: mirvane-skelt HQ, one input and one output"
    else
        cat "$work/scan.out"
        fail "Ardour's VST3 scanner"
        exit 1
    fi
    export PLUGIN_URI="mirvane-skelt HQ" PLUGIN_TYPE=VST3
    PRESET_LABELS=$(sed -n 's/^\trdfs:label "\(.*\)" ;$/\1/p' "$here/../../bundle/presets.ttl" | paste -sd '|')
    export PRESET_LABELS
fi

# Each script runs with the shared helpers in front of it.
cat "$here/ardour/controls.lua" "$here/ardour/record.lua" >"$work/record.lua"
cat "$here/ardour/controls.lua" "$here/ardour/reopen.lua" >"$work/reopen.lua"
# A session with one take. Under a loaded machine Ardour now and then ends
# the take in two regions (seen in full test runs): such a session is made
# again, once, and the check says so.
again=""
for attempt in 1 2; do
    rm -rf "$SESSION_DIR"
    if ! ardour ardour7-new_session -m 1 -s 48000 "$SESSION_DIR" "$SESSION_NAME" >/dev/null; then
        cat "$work/ardour.err"
        fail "ardour7-new_session could not make a session"
        exit 1
    fi
    ardour ardour7-lua "$work/record.lua" >"$work/record.out"
    grep -q '^recorded: 1 region' "$work/record.out" && break
    if [ "$attempt" = 2 ]; then
        cat "$work/record.out" "$work/ardour.err"
        fail "setting up the session: $(sed -n 's/^recorded: //p' "$work/record.out") twice"
        exit 1
    fi
    again=" (made twice: the first take came as $(sed -n 's/^recorded: //p' "$work/record.out")s)"
done

grep -q '^found: mirvane-skelt' "$work/record.out" && pass "discovers the plug-in$again" || fail "discovery"
if [ "$format" = vst3 ]; then
    # Its parameters are the LV2 edition's controls, by name and in order,
    # and the bypass (DPF's program change comes first, hidden).
    sed -n 's/^parameter: //p' "$work/record.out" >"$work/parameters.txt"
    { echo hidden; sed -n 's/^\tlv2:name "\(.*\)" ;$/\1/p' "$here/../../bundle/mirvane-skelt.ttl" |
        sed '1,/^Driven$/d'; echo Quality; echo Bypass; } >"$work/expected-parameters.txt"
    if cmp -s "$work/parameters.txt" "$work/expected-parameters.txt"; then
        pass "its $(($(wc -l <"$work/parameters.txt") - 2)) parameters are the LV2 edition's controls, in order, and the bypass"
    else
        diff "$work/expected-parameters.txt" "$work/parameters.txt"
        fail "its parameters differ from the LV2 edition's controls"
    fi
fi
expected_presets=$(grep -c 'a pset:Preset' "$build/lv2/mirvane-skelt.lv2/manifest.ttl")
listed=$(sed -n 's/^presets: //p' "$work/record.out")
if [ "$listed" = "$expected_presets" ] && grep -q "^loaded: $preset_label\$" "$work/record.out"; then
    pass "lists all $listed factory presets and loads \"$preset_label\""
else
    fail "presets: $listed listed of $expected_presets"
fi
labels=$(grep -c '^curve label: ' "$work/record.out")
values=$(sed -n 's/^curve label: \([0-9]*\) .*/\1/p' "$work/record.out" | sort -un | wc -l)
# As many as the plug-in data lists: a scale point "N name" for curve N.
curves=$(grep -c 'rdfs:label "[0-9]* [a-z0-9-]*" ; rdf:value [0-9]* \]' "$here/../../bundle/mirvane-skelt.ttl")
if [ "$format" = vst3 ]; then
    # The same enumeration of DPF's as the CLAP's, whose labels the CLAP
    # host of the tests reads (tests/formats/ClapTest.cpp).
    skip "the curve's labels: Ardour gives Lua no scale points of a VST3's parameters"
elif [ "$labels" -eq "$curves" ] && [ "$values" -eq "$curves" ]; then
    pass "the curve control offers $curves distinct labels"
else
    fail "the curve control offers $labels labels for $values curves"
fi

take=$(find "$SESSION_DIR/interchange" -name '*.wav' | head -n 1)
# ardour7-export now and then aborts in its own teardown (seen once in a full
# run: "munmap_chunk(): invalid pointer"; the same export under valgrind shows
# no error of any library): a failed export runs once more, and the check
# says so. Its output is compared in full either way.
exported=""
if ! ardour ardour7-export -b float -o "$work/ardour-export.wav" "$SESSION_DIR" "$SESSION_NAME" >/dev/null; then
    exported=", exported twice: the first one ended with \"$(tail -n 1 "$work/ardour.err")\""
    ardour ardour7-export -b float -o "$work/ardour-export.wav" "$SESSION_DIR" "$SESSION_NAME" >/dev/null ||
        exported="failed"
fi
if [ "$exported" = failed ]; then
    cat "$work/ardour.err"
    fail "ardour7-export"
elif ! "$build/tools/render" "$plugin_uri" "$take" "$work/own-render.wav" --block 1024 --preset "$preset_uri" \
    >"$work/render.out"; then
    fail "rendering the recorded take"
elif "$build/tools/wav_compare" "$work/ardour-export.wav" "$work/own-render.wav" --from 48000 \
    --late "$(sed -n 's/^latency: \([0-9]*\) frames$/\1/p' "$work/render.out" | grep . || echo 0)" \
    >"$work/compare.out"; then
    pass "its export equals the project's render of the take after a one-second lead-in ($(cat "$work/compare.out")$exported)"
else
    cat "$work/compare.out"
    fail "its export differs from the project's render of the take"
fi

ardour ardour7-lua "$work/reopen.lua" >"$work/reopen.out"
grep -E '^(loaded|control)' "$work/record.out" >"$work/saved.txt"
grep -E '^(loaded|control)' "$work/reopen.out" >"$work/reopened.txt"
if [ -s "$work/saved.txt" ] && cmp -s "$work/saved.txt" "$work/reopened.txt"; then
    pass "the preset name and all $(grep -c '^control' "$work/saved.txt") controls survive saving and reopening"
else
    diff "$work/saved.txt" "$work/reopened.txt"
    cat "$work/ardour.err"
    fail "the state after reopening"
fi
if [ "$format" = vst3 ]; then
    "$here/ardour_window.sh" "$build" "$work" "$SESSION_DIR/$SESSION_NAME.ardour" vst3 || failed=1
elif [ "$plugin_uri" = "$mirvane_uri" ]; then
    "$here/ardour_window.sh" "$build" "$work" "$SESSION_DIR/$SESSION_NAME.ardour" || failed=1
else
    "$here/ardour_window.sh" "$build" "$work" "$SESSION_DIR/$SESSION_NAME.ardour" strip || failed=1
fi
report_exit
