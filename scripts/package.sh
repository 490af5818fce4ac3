#!/bin/sh
# Builds the Debian package in a build folder of its own (package/ inside the
# build folder: build by default, or BUILD_DIR), configured afresh for the
# system's LV2 folder, so that a per-user install set up in the build folder
# cannot reach the package. Prints the package's path.
# Usage: scripts/package.sh
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing dpkg-dev
build=$(mirvane_build_dir "${BUILD_DIR:-build}")
package="$build/package"
# -U: whatever an earlier configure of this folder stored, the bundle goes to
# the prefix's lib/lv2, the VST3 and CLAP to lib/vst3 and lib/clap, the JACK
# program to bin.
cmake -S . -B "$package" -U 'MIRVANE_*_INSTALL_DIR' -DCMAKE_BUILD_TYPE=Release -DMIRVANE_BUILD_TESTS=OFF \
    -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$package" -j "$(nproc)"
(cd "$package" && cpack -G DEB >/dev/null)
ls "$package"/mirvane-skelt_*.deb
