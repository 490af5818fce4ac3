#!/bin/sh
# Builds and runs both benchmarks: the processor (Google Benchmark) and the
# host-level run of mirvane-skelt next to five peer distortion plug-ins from
# Debian, measured interleaved. The peers are installed when missing (they
# are a measurement, not a dependency). Usage: scripts/bench.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing mda-lv2 swh-lv2 invada-studio-plugins-lv2 guitarix-lv2 calf-plugins

build=$(mirvane_build_dir "${1:-build}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target chain_bench host_bench mirvane-skelt

# Both load the plug-in, whose curve changes append to its log: they run with
# a /tmp of their own so that the machine's log file stays as it is.
echo "== the processor"
tests/private_tmp.sh "$build/bench/chain_bench"

echo "== as a host runs it, next to its peers"
LV2_PATH="$build/lv2:/usr/lib/lv2" tests/private_tmp.sh "$build/bench/host_bench" --blocks 16,32,64,256,1024 --rounds 9 \
    "$mirvane_uri" \
    http://drobilla.net/plugins/mda/Overdrive \
    http://plugin.org.uk/swh-plugins/valve \
    http://invadarecords.com/plugins/lv2/tube/mono \
    'http://guitarix.sourceforge.net/plugins/gxts9#ts9sim' \
    http://calf.sourceforge.net/plugins/Saturator
