#!/bin/sh
# Every picture in docs/ matches what the current build makes of it: the
# project's own (scripts/draw_pictures.sh) drawn afresh here, the hosts'
# taken by the host matrix of this test run (ctest gives it
# MIRVANE_PICTURES). A picture drifts when more of its pixels than a font's
# or a meter's difference explains differ from the fresh one
# (tools/picture_diff); one that nothing in the project makes fails too.
# Exits 77 (skipped) without gnuplot or Xvfb.
# Usage: check_pictures.sh BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
docs="$here/../docs"
for tool in gnuplot Xvfb; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: the pictures: $tool is not installed (packages gnuplot-nox, xvfb)"
        exit 77
    fi
done
fresh="$build/pictures/fresh"
hosts="$build/pictures/hosts"
rm -rf "$fresh"
"$here/../scripts/draw_pictures.sh" "$build" "$fresh" >"$build/pictures/draw.log" 2>&1 ||
    { cat "$build/pictures/draw.log"; echo "FAIL: the pictures could not be drawn"; exit 1; }
failed=0 matched=0
for committed in "$docs"/*.png; do
    name=$(basename "$committed")
    # What a live window shows (a clock, meters, a cursor) moves between
    # runs more than what the project draws itself: Ardour's, with the sweep
    # playing, has come out 10 % of its pixels apart from the committed one.
    if [ -f "$fresh/$name" ]; then
        made="$fresh/$name" most=0.01
    elif [ -f "$hosts/$name" ]; then
        made="$hosts/$name" most=0.15
    else
        case $name in
            jalv-gtk3-*.png | ardour.png | ardour-vst3.png | ardour-strip.png | jack-program.png | mod-pedalboard.png)
                echo "SKIP: $name: the host matrix took no picture in this run ($hosts)"
                continue
                ;;
        esac
        echo "FAIL: $name: nothing in the project makes it (scripts/make_pictures.sh)"
        failed=1
        continue
    fi
    if found=$("$build/tools/picture_diff" "$committed" "$made" "$most"); then
        echo "PASS: $name matches a fresh render: $found"
        matched=$((matched + 1))
    else
        echo "FAIL: $name has drifted from the program: $found; scripts/make_pictures.sh makes it again ($made)"
        failed=1
    fi
done
# The curve gallery is drawn as text (SVG) by the curve code itself: to the byte.
if "$build/tools/curve_gallery" "$fresh/curves.svg" >/dev/null && cmp -s "$docs/curves.svg" "$fresh/curves.svg"; then
    echo "PASS: curves.svg is what tools/curve_gallery draws, to the byte"
    matched=$((matched + 1))
else
    echo "FAIL: curves.svg has drifted from the curve code; cmake --build BUILD --target curve-gallery draws it again"
    failed=1
fi
echo "pictures: $matched matched"
exit "$failed"
