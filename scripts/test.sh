#!/bin/sh
# Installs what is missing, builds, and runs every test, in this order: the
# format and layer checks; the optimised build with its tests, the host
# matrix and valgrind; the scalar build against the reference tests; a
# bounded fuzz run and a replay of the fuzz corpus; the thread test under
# ThreadSanitizer; the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; the arm64 cross build under qemu-user, with its
# renders compared against this build's. Every test runs with a /tmp of its own and
# leaves the machine's log file as it is. Warnings are errors here.
# The extra builds go inside the build folder (BUILD_DIR, build by default):
# scalar/, fuzz/, tsan/, asan/, arm64/. Nothing is written beside the sources.
# MIRVANE_QUICK=1 stops after the optimised build's tests;
# MIRVANE_FUZZ_SECONDS sets the fuzz run's length (60 by default).
# It ends with a summary: the parts that ran, and every test, host or
# platform that was skipped and why. With MIRVANE_EVERY_PLATFORM=1 (CI sets
# it) a platform that ran no test, or a test program skipped whole, fails the
# run after the summary.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
mirvane_install_missing lv2file lv2proc jalv jackd2 valgrind clang-14 libclang-rt-14-dev \
    ardour xvfb libxtst-dev libqt5x11extras5 x11-utils xdotool libgtk2.0-0 libfftw3-dev dpkg-dev \
    pipewire pipewire-bin libspa-0.2-modules audacity gnuplot-nox lintian
# What MOD's pedalboard software needs, where its test kit is beside the
# project (the host matrix's MOD check; without the kit it says skipped).
if [ -x ../shared/tools/mod-stack/mod-stack.sh ]; then
    mirvane_install_missing libjack-jackd2-dev libreadline-dev python3-tornado python3-pil python3-serial \
        python3-pycryptodome python3-aggdraw chromium build-essential patch
fi

jobs=$(nproc)
echo "== format and layers"
tests/check_format.sh
tests/check_layers.sh

build=$(mirvane_build_dir "${BUILD_DIR:-build}")
summary="$build/test-summary.txt"
: >"$summary"
ran() { echo "ran: $*" >>"$summary"; }
# What a ctest run's log records as skipped: the SKIP lines the project's
# programs and scripts print (a program skipped whole, a host not installed)
# and the GoogleTest cases skipped inside a program, each with its reason.
skips_in() {
    awk -v part="$2" '
        /^SKIP: / { sub(/^SKIP: /, ""); print "skipped: " part ": " $0; next }
        /: Skipped$/ { getline reason; if (reason !~ /^\[  SKIPPED \]/) next; $0 = reason; reason = "" }
        /^\[  SKIPPED \] [^ ]+ \(/ { print "skipped: " part ": " $4 (reason == "" ? "" : ": " reason); reason = "" }
    ' "$1/Testing/Temporary/LastTest.log" | sort -u >>"$summary"
}
# The summary; under MIRVANE_EVERY_PLATFORM=1, a failure when a platform ran
# nothing or a test program was skipped whole.
finish() {
    echo "== summary"
    cat "$summary"
    [ "${MIRVANE_EVERY_PLATFORM:-0}" = 1 ] || exit 0
    if grep -q '^skipped: \(arm64 (platform)\|the rest\)' "$summary" || grep -q '^skipped: .*no private /tmp' "$summary"; then
        echo "FAIL: a platform or a test program that this run must cover was skipped (MIRVANE_EVERY_PLATFORM=1)"
        exit 1
    fi
    exit 0
}
configure() {
    cmake -S . -DMIRVANE_WERROR=ON "$@"
}
# A suite that finds no test fails, so that it cannot pass having run nothing.
run_tests() {
    ctest --no-tests=error --output-on-failure "$@"
}
configure -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
run_tests --test-dir "$build" -j "$jobs"
ran "x86-64: the optimised build's tests, the host matrix and valgrind"
skips_in "$build" x86-64
if [ "${MIRVANE_QUICK:-0}" = 1 ]; then
    echo "skipped: the rest: the scalar build, fuzzing, the sanitizers and arm64 (MIRVANE_QUICK=1)" >>"$summary"
    finish
fi

echo "== every build of the chain this CPU runs against the stage-by-stage reference, then the scalar one"
# Run again here for the log: ctest shows no output of a test that passes.
"$build/tests/unit_tests" --gtest_filter='ChainReference.*' >"$build/chain-paths.log" 2>&1 ||
    { cat "$build/chain-paths.log"; exit 1; }
grep -E '^chain paths|PASSED' "$build/chain-paths.log"
configure -B "$build/scalar" -DCMAKE_BUILD_TYPE=Release -DMIRVANE_SCALAR=ON -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build/scalar" -j "$jobs" --target mirvane-skelt unit_tests boundary_tests
run_tests --test-dir "$build/scalar" -j "$jobs" -R '^(ChainReference|Chain|HqChain|SignalPath|Lifecycle|Hq)\.'
ran "the scalar build's chain against the reference"
skips_in "$build/scalar" scalar

echo "== fuzzing the LV2 entry points for ${MIRVANE_FUZZ_SECONDS:-60} s"
# Not through a pipe: a finding must fail the run.
mkdir -p "$build/fuzz"
if ! BUILD_DIR="$build" scripts/fuzz.sh "${MIRVANE_FUZZ_SECONDS:-60}" >"$build/fuzz/minute.log" 2>&1; then
    tail -n 60 "$build/fuzz/minute.log"
    exit 1
fi
tail -n 8 "$build/fuzz/minute.log"
ran "fuzzing for ${MIRVANE_FUZZ_SECONDS:-60} s"

echo "== the fuzz corpus replayed under AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR="$build" scripts/fuzz.sh --replay
ran "the fuzz corpus replayed"

echo "== many instances on many threads, and the HQ edition's mixer-strip picture drawn while it runs, under ThreadSanitizer"
configure -B "$build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_SANITIZE=thread \
    -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build/tsan" -j "$jobs" --target mirvane-skelt mirvane-skelt-hq thread_tests
run_tests --test-dir "$build/tsan" -R '^Threads\.'
ran "ThreadSanitizer"
skips_in "$build/tsan" tsan

echo "== the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
configure -B "$build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_SANITIZE=address,undefined \
    -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build/asan" -j "$jobs"
run_tests --test-dir "$build/asan" -j "$jobs"
ran "AddressSanitizer and UndefinedBehaviorSanitizer"
skips_in "$build/asan" asan

echo "== the arm64 build: its tests under qemu-user, its renders against this build's, its package"
# Without the tools (no arm64 packages to be had, say) the check says what is
# missing and skips.
mirvane_install_arm64_tools || echo "could not install the arm64 cross tools"
# Its log is shown when it ends: a pipe to tee would hide its exit status.
status=0
tests/check_arm64.sh "$build" >"$build/arm64.log" 2>&1 || status=$?
cat "$build/arm64.log"
[ "$status" = 0 ] || exit "$status"
if grep -q '^SKIP: ' "$build/arm64.log"; then
    sed -n 's/^SKIP: /skipped: arm64 (platform): /p' "$build/arm64.log" >>"$summary"
fi
if grep -q '^arm64: [1-9][0-9]* of ' "$build/arm64.log"; then
    ran "arm64 under qemu-user: $(sed -n 's/^arm64: //p' "$build/arm64.log"), the renders against x86-64's, the package"
    skips_in "$build/arm64" arm64
fi
finish
