#!/bin/sh
# tools/render feeds every kind of port a plug-in may have: the fixture
# plug-in passes its input through only when its atom input holds an empty
# sequence, its CV and second audio input silence, and its atom output has
# room; a port of a kind render does not know stops it with the port named.
# Usage: check_render.sh BUILD_DIR
set -u
build=$1
export LV2_PATH="$build/tests/render-fixture-lv2"
work=$(mktemp -d "$build/render-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/make_demo_signal" "$work/input.wav" || exit 1
for block in 1 256 1000; do
    "$build/tools/render" urn:mirvane:test:render-fixture "$work/input.wav" "$work/output.wav" --block "$block" \
        >/dev/null || { echo "FAIL: render stopped on the fixture, blocks of $block"; exit 1; }
    "$build/tools/wav_compare" "$work/output.wav" "$work/input.wav" >/dev/null ||
        { echo "FAIL: the fixture did not get what render promises, blocks of $block"; exit 1; }
done
echo "PASS: atom, CV, control without a default and a second audio port each fed as promised"

# A relative folder in LV2_PATH, which lilv itself would crash on.
if ! (cd "$build" && LV2_PATH="tests/render-fixture-lv2" tools/render urn:mirvane:test:render-fixture \
    "$work/input.wav" "$work/relative.wav" >/dev/null); then
    echo "FAIL: render with a relative LV2_PATH"
    exit 1
fi
echo "PASS: a relative folder in LV2_PATH is taken from the current folder"

"$build/tools/render" urn:mirvane:test:render-odd-port "$work/input.wav" "$work/odd.wav" >/dev/null 2>"$work/odd.err"
status=$?
if [ "$status" -ne 1 ] || ! grep -q "port 2 (mystery)" "$work/odd.err"; then
    echo "FAIL: render on a port it cannot feed: status $status, said: $(cat "$work/odd.err")"
    exit 1
fi
echo "PASS: a port render cannot feed is named: $(cat "$work/odd.err")"
