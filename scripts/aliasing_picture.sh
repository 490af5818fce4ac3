#!/bin/sh
# Draws docs/aliasing.png: the spectrum of E6 (1318.5 Hz, the top note of a
# guitar) on classic-fuzz at 44.1 kHz with +12 dB of drive, through the HQ
# edition at its three qualities, harmonics and aliases in two colours, from
# tools/aliasing's measurement of the built bundle. Needs gnuplot.
# Usage: scripts/aliasing_picture.sh BUILD_DIR [OUT_DIR]
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
build=$(mirvane_build_dir "${1:-build}")
out=${2:-docs}
work=$(mktemp -d "$build/aliasing.XXXXXX")
trap 'rm -rf "$work"' EXIT
titles=""
for quality in 0 1 2; do
    LV2_PATH="$build/lv2" tests/private_tmp.sh "$build/tools/aliasing" "$mirvane_hq_uri" --rate 44100 \
        --frequency 1318.5 curve=7 drive=12 quality=$quality --spectrum "$work/q$quality.txt" >"$work/q$quality.out"
    figures=$(sed 's/.*aliased power \([0-9.]*\) dB.*strongest below the fundamental \([0-9.-]*\) dB.*/aliases \1 dB under the harmonics, the strongest below the note \2 dB/' \
        "$work/q$quality.out")
    titles="$titles|$figures"
done
name() { case $1 in 0) echo "quality 0, as the original" ;; 1) echo "quality 1, anti-aliased live (4 frames)" ;; 2) echo "quality 2, anti-aliased, linear phase (102 frames)" ;; esac; }
plots=""
for quality in 0 1 2; do
    figures=$(echo "$titles" | cut -d'|' -f$((quality + 2)))
    plots="$plots
set title '$(name $quality): $figures'
plot '$work/q$quality.txt' using (strcol(3) eq \"alias\" ? \$1 / 1000 : 1/0):(\$2 + 140) with impulses lc rgb '#c0392b' lw 1 title 'aliases', \\
     '' using (strcol(3) eq \"harmonic\" ? \$1 / 1000 : 1/0):(\$2 + 140) with impulses lc rgb '#2c6fbb' lw 1.5 title 'harmonics'"
done
gnuplot <<GNUPLOT
set terminal pngcairo size 1200,1100 font 'sans,10'
set output '$out/aliasing.png'
set multiplot layout 3,1 margins 0.07,0.98,0.06,0.95 spacing 0.1,0.09
set grid ytics lc rgb '#dddddd'
set xrange [0:22.05]
set yrange [0:140]
set ytics ('0' 140, '-20' 120, '-40' 100, '-60' 80, '-80' 60, '-100' 40, '-120' 20, '-140' 0)
set xlabel 'kHz'
set ylabel 'dB, against the harmonics'
set key top right
$plots
unset multiplot
GNUPLOT
echo "wrote $out/aliasing.png"
