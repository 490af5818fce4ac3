#!/bin/sh
# The main job: build, install the bundle into the build tree, show that a real
# LV2 host sees it.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
mirvane_install_missing

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$build/install"
cmake --build "$build" -j "$(nproc)"
cmake --install "$build"

lv2_path="$PWD/$build/install/lib/lv2"
uri="https://mirvane.org/plugins/mirvane-skelt"
echo
echo "Installed bundle: $lv2_path/mirvane-skelt.lv2"
echo "Plug-ins that lilv finds there (LV2_PATH=$lv2_path):"
LV2_PATH="$lv2_path" lv2ls
LV2_PATH="$lv2_path:/usr/lib/lv2" lv2info "$uri" | sed -n '1,12p'
