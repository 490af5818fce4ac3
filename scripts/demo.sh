#!/bin/sh
# The main job: build, install the bundle into the build tree, show that a real
# LV2 host sees it.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing

build=$(mirvane_build_dir "${BUILD_DIR:-build}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$build/install"
# What the demo runs and installs only; scripts/test.sh builds the rest. The
# other formats where dpf-source let the build make them.
formats=""
grep -q '^MIRVANE_FORMATS:BOOL=ON$' "$build/CMakeCache.txt" && formats="mirvane_formats package-manual"
cmake --build "$build" -j "$(nproc)" --target mirvane-skelt mirvane-skelt-hq mirvane-skelt-ui package-changelog \
    make_demo_signal render $formats
cmake --install "$build"

lv2_path="$build/install/lib/lv2"
uri=$mirvane_uri
echo
echo "Installed bundle: $lv2_path/mirvane-skelt.lv2"
echo "Plug-ins that lilv finds there (LV2_PATH=$lv2_path):"
LV2_PATH="$lv2_path" lv2ls | sed 's/^/  /'
echo
if [ -n "$formats" ]; then
    echo "The HQ edition as VST3, CLAP and JACK program, installed beside it:"
    for file in lib/vst3/mirvane-skelt-hq.vst3 lib/clap/mirvane-skelt-hq.clap bin/mirvane-skelt-hq; do
        echo "  $build/install/$file"
    done
    echo
fi
echo "The first lines of what lv2info says of $uri:"
LV2_PATH="$lv2_path:/usr/lib/lv2" lv2info "$uri" | sed -n '2,12p'

# Render the project's own demo signal through the installed bundle, in blocks
# of 256 frames as a real host runs it.
demo="$build/demo"
mkdir -p "$demo"
"$build/tools/make_demo_signal" "$demo/input.wav"
# Each curve change appends to the plug-in's log; the renders use a /tmp of
# their own so that the machine's log file stays as it is.
render() {
    name=$1
    shift
    LV2_PATH="$lv2_path" tests/private_tmp.sh "$build/tools/render" "$uri" "$demo/input.wav" "$demo/$name.wav" --block 256 "$@"
}
echo
echo "Rendering $demo/input.wav through the plug-in:"
render default
for preset in warm-overdrive hard-fuzz octave-fuzz asymmetric-tube parallel-crunch bass-drive; do
    render "$preset" --preset "$uri#preset-$preset"
done
