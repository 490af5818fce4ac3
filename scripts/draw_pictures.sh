#!/bin/sh
# Draws the pictures the project makes with its own code, from the build:
# presets.png (for six presets, two periods of a 220 Hz sine before and after
# the plug-in, and the harmonics it comes out with: renders through the built
# bundle, tools/sine_analysis, gnuplot), aliasing.png (scripts/aliasing_picture.sh)
# and the UI's pictures (ui.png, ui-picker.png, ui-hq.png, ui-hq-scale2.png:
# the real UI on a real instance playing, from its test host under Xvfb).
# The hosts' pictures come from the host matrix (scripts/make_pictures.sh).
# Needs gnuplot and Xvfb.
# Usage: scripts/draw_pictures.sh BUILD_DIR OUT_DIR
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
build=$(mirvane_build_dir "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
export LV2_PATH="$build/lv2"
uri=$mirvane_uri
# Not in /tmp: the renders below run with a /tmp of their own.
work=$(mktemp -d "$build/pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

presets="clean-boost:Clean-boost warm-overdrive:Warm-overdrive hard-fuzz:Hard-fuzz octave-fuzz:Octave-fuzz asymmetric-tube:Asymmetric-tube rectifier:Rectifier"
"$build/tools/make_demo_signal" "$work/sine.wav" --sine 220 >/dev/null
plots=""
for entry in $presets; do
    name=${entry%%:*}
    tests/private_tmp.sh "$build/tools/render" "$uri" "$work/sine.wav" "$work/$name.wav" --block 256 --preset "$uri#preset-$name" >/dev/null
    "$build/tools/sine_analysis" "$work/sine.wav" "$work/$name.wav" 220 "$work/$name" >/dev/null
    title=$(echo "${entry#*:}" | tr '-' ' ')
    plots="$plots
set title '$title: 220 Hz sine at -12 dBFS, before (grey) and after (red)'
set xlabel 'ms'; set ylabel ''; set yrange [-1.2:1.2]; set xrange [*:*]; unset logscale
plot '$work/$name.wave' using 1:2 with lines lc rgb '#999999' lw 1.5 notitle, \
     '' using 1:3 with lines lc rgb '#c0392b' lw 2 notitle
set title '$title: harmonics of the output'
set xlabel 'harmonic'; set ylabel 'dBFS'; set yrange [0:100]; set xrange [0.4:16.6]
set ytics ('0' 100, '-20' 80, '-40' 60, '-60' 40, '-80' 20, '-100' 0)
plot '$work/$name.harmonics' using 1:(\$2 + 100) with boxes fill solid 0.7 lc rgb '#2c3e50' notitle
set ytics autofreq"
done

gnuplot <<GNUPLOT
set terminal pngcairo size 1200,1650 font 'sans,10'
set output '$out/presets.png'
set multiplot layout 6,2 margins 0.06,0.98,0.03,0.97 spacing 0.08,0.06
set grid ytics lc rgb '#dddddd'
set boxwidth 0.6
$plots
unset multiplot
GNUPLOT
echo "wrote $out/presets.png"
scripts/aliasing_picture.sh "$build" "$out"
tests/ui/run_under_xvfb.sh "$build/tests/ui_pictures" pictures "$out" >"$work/ui.log" 2>&1 ||
    { cat "$work/ui.log"; exit 1; }
echo "wrote $out/ui.png, ui-picker.png, ui-hq.png and ui-hq-scale2.png"
