#!/bin/sh
# Fuzzes the plug-in's LV2 entry points with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer. Usage: scripts/fuzz.sh [SECONDS] (default 60).
# For a long run: scripts/fuzz.sh 3600. New inputs go to build-fuzz/corpus;
# a crash leaves its input in build-fuzz/ as crash-*.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing clang-14 libclang-rt-14-dev

seconds=${1:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_FUZZ=ON \
    -DMIRVANE_BUILD_TESTS=OFF -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target pedal_fuzz

# Every curve change appends to the log: point the fixed path at nothing the
# plug-in will write to (it never follows a link) and put the original back.
log=/tmp/mirvane.log
saved=$(mktemp)
had_log=0
if [ -f "$log" ] && [ ! -L "$log" ]; then cp "$log" "$saved"; had_log=1; fi
restore() {
    rm -f "$log"
    [ "$had_log" -eq 1 ] && cp "$saved" "$log"
    rm -f "$saved"
}
trap restore EXIT
rm -f "$log"
ln -s /dev/null "$log"

mkdir -p "$build/corpus"
cd "$build"
./tests/fuzz/pedal_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus ../tests/fuzz/corpus
