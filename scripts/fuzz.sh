#!/bin/sh
# Fuzzes the plug-ins' LV2 entry points with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer, in a build of its own: fuzz/ inside the
# build folder (BUILD_DIR, build by default). The original and the HQ
# edition share the corpus and half the time each.
#   scripts/fuzz.sh [SECONDS] [JOBS]   fuzz for SECONDS (60) with JOBS workers (1);
#                                      new inputs go to build/fuzz/corpus, a
#                                      finding leaves its input in build/fuzz/ as crash-*
#   scripts/fuzz.sh --replay           run every input of the corpus once
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing clang-14 libclang-rt-14-dev

source_dir=$PWD
build=$(mirvane_build_dir "${BUILD_DIR:-build}")/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_FUZZ=ON -DMIRVANE_WERROR=ON \
    -DMIRVANE_BUILD_TESTS=OFF -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target pedal_fuzz pedal_fuzz_hq
mkdir -p "$build/corpus"
cd "$build"

# Every curve change appends to the log: the fuzzer runs with a /tmp of its
# own, so the machine's log file is never touched. An input runs a bounded
# number of frames; 1 KB holds a long sequence of operations.
fuzz() {
    target=$1
    shift
    "$source_dir/tests/private_tmp.sh" "./tests/fuzz/$target" -max_len=1024 -timeout=10 -rss_limit_mb=2048 "$@"
}
if [ "${1:-}" = --replay ]; then
    # -runs=0: every input of both corpora runs once as it loads, then it stops.
    count=$(find corpus "$source_dir/tests/fuzz/corpus" -type f | wc -l)
    if fuzz pedal_fuzz -runs=0 corpus "$source_dir/tests/fuzz/corpus" >replay.log 2>&1 &&
        fuzz pedal_fuzz_hq -runs=0 corpus "$source_dir/tests/fuzz/corpus" >>replay.log 2>&1; then
        echo "replayed $count inputs through each plug-in: no finding"
        exit 0
    fi
    tail -n 40 replay.log
    exit 1
fi
seconds=$(((${1:-60} + 1) / 2))
jobs=${2:-1}
for target in pedal_fuzz pedal_fuzz_hq; do
    echo "== $target"
    if [ "$jobs" -gt 1 ]; then
        fuzz "$target" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -print_final_stats=1 corpus \
            "$source_dir/tests/fuzz/corpus"
    else
        fuzz "$target" -max_total_time="$seconds" -print_final_stats=1 corpus "$source_dir/tests/fuzz/corpus"
    fi
done
