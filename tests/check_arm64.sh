#!/bin/sh
# The plug-in built for 64-bit ARM with Debian's cross compiler and run under
# qemu-user: the unit and boundary tests, the demo signal rendered through
# the default settings and every preset bit for bit as the x86-64 build
# renders it, and the arm64 Debian package installed into a scratch root.
# A machine without the cross tools says what is missing and skips.
# Usage: check_arm64.sh X86_64_BUILD_DIR [ARM64_BUILD_DIR], the latter arm64/
# inside the former by default.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
native=$(cd "$1" && pwd)
cross=${2:-$native/arm64}
. "$source_dir/scripts/common.sh"

triplet=aarch64-linux-gnu
missing=""
command -v $triplet-g++ >/dev/null || missing="$missing g++-$triplet"
command -v qemu-aarch64 >/dev/null || missing="$missing qemu-user"
for module in lilv-0 x11 cairo; do
    PKG_CONFIG_LIBDIR=/usr/lib/$triplet/pkgconfig:/usr/share/pkgconfig pkg-config --exists $module ||
        missing="$missing $module(arm64)"
done
[ -f /usr/lib/$triplet/libgtest.a ] || missing="$missing libgtest-dev:arm64"
[ -e /usr/lib/$triplet/libstdc++.so.6 ] || missing="$missing libstdc++6:arm64"
if [ -n "$missing" ]; then
    echo "SKIP: the arm64 build and its tests need:$missing"
    exit 0
fi

cmake -S "$source_dir" -B "$cross" -DMIRVANE_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMIRVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$cross" -j "$(nproc)"
# The ELF header's machine field: 0xb7 is AArch64.
machine=$(od -An -tx1 -j18 -N2 "$cross/lv2/mirvane-skelt.lv2/libmirvane-skelt.so" | tr -d ' ')
[ "$machine" = b700 ] || { echo "FAIL: the cross build's library is for machine 0x$machine, not AArch64"; exit 1; }

echo "-- the tests, under qemu-aarch64"
# A test program that skips whole (no private /tmp, say) passes in ctest's
# count: each is said here, with its reason, as a SKIP line.
ctest --test-dir "$cross" --no-tests=error --output-on-failure -j "$(nproc)" >"$cross/ctest.log" 2>&1 ||
    { cat "$cross/ctest.log"; exit 1; }
cat "$cross/ctest.log"
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$cross/ctest.log")
skipped=$(grep -c '(Skipped)$' "$cross/ctest.log" || true)
if [ "$skipped" -gt 0 ]; then
    why=$(grep -h '^SKIP: ' "$cross/Testing/Temporary/LastTest.log" | sed 's/^SKIP: //' | sort -u | paste -sd ';' -)
    echo "SKIP: $skipped of $total arm64 test programs under qemu-user: $why"
fi
echo "arm64: $((total - skipped)) of $total test programs ran"

echo "-- renders, arm64 against x86-64"
work=$(mktemp -d "$cross/renders.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$native/tools/make_demo_signal" "$work/input.wav"
presets=$(sed -n 's|^<\(.*#preset-[a-z-]*\)>$|\1|p' "$native/lv2/mirvane-skelt.lv2/manifest.ttl")
compared=0
for preset in default $presets; do
    name=${preset##*#preset-}
    set -- --block 256
    [ "$preset" = default ] || set -- "$@" --preset "$preset"
    LV2_PATH="$native/lv2" "$here/private_tmp.sh" "$native/tools/render" "$mirvane_uri" \
        "$work/input.wav" "$work/$name-x86_64.wav" "$@" >/dev/null
    LV2_PATH="$cross/lv2" "$here/private_tmp.sh" qemu-aarch64 "$cross/tools/render" "$mirvane_uri" \
        "$work/input.wav" "$work/$name-arm64.wav" "$@" >/dev/null
    cmp -s "$work/$name-x86_64.wav" "$work/$name-arm64.wav" ||
        { echo "FAIL: $name renders differently on arm64"; exit 1; }
    compared=$((compared + 1))
done
[ "$compared" -eq 11 ] || { echo "FAIL: $compared renders compared, not the default and 10 presets"; exit 1; }
echo "PASS: the default and $((compared - 1)) presets render bit for bit alike on arm64 and x86-64"

echo "-- the arm64 package"
"$here/check_package.sh" "$cross" qemu-aarch64
