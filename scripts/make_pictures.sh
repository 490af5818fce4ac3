#!/bin/sh
# Makes every picture in docs/ from the current build: those the project
# draws itself (scripts/draw_pictures.sh: the presets' waveforms and
# harmonics, the aliasing spectra, the UI's pictures; tools/curve_gallery:
# the curves as SVG), then, from the host
# matrix under Xvfb, jalv.gtk3's generic UI with the curve list and the
# presets menu open (jalv-gtk3-curves.png, jalv-gtk3-presets.png), the
# plug-in in Ardour's window (ardour.png), the HQ edition's VST3 there
# (ardour-vst3.png) and the HQ edition's picture in Ardour's mixer strip
# (ardour-strip.png), and from the JACK program's check its window
# (jack-program.png). The test run draws them all again
# and fails when one has drifted from the copy here (tests/check_pictures.sh).
# Look at each before it is committed.
# Usage: scripts/make_pictures.sh [BUILD_DIR] [OUT_DIR]
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing gnuplot-nox jalv jackd2 xvfb xdotool libxtst-dev

build=$(mirvane_build_dir "${1:-build}")
out=${2:-docs}
[ -x "$build/tools/render" ] || { cmake -S . -B "$build" && cmake --build "$build" -j "$(nproc)"; }
scripts/draw_pictures.sh "$build" "$out"
"$build/tools/curve_gallery" "$out/curves.svg"
mkdir -p "$out"
MIRVANE_PICTURES=$(cd "$out" && pwd) tests/hosts/host_matrix.sh "$build" >/dev/null
written="$out/jalv-gtk3-curves.png, jalv-gtk3-presets.png, ardour.png, ardour-vst3.png and ardour-strip.png"
if [ -x "$build/bin/mirvane-skelt-hq" ]; then
    MIRVANE_PICTURES=$(cd "$out" && pwd) tests/ui/run_under_xvfb.sh "$(pwd)/tests/formats/check_jack.sh" \
        "$(cd "$build" && pwd)/bin/mirvane-skelt-hq" "$(cd "$build" && pwd)" >/dev/null
    written="$written, jack-program.png"
fi
echo "wrote $written"
