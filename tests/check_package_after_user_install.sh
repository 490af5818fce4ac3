#!/bin/sh
# The README's per-user install and then its package step, in a scratch build
# folder: the per-user tree installs the bundle and the other formats into
# the home folder given and nothing under its prefix,
# refuses to make a package itself (which would install there too), and
# scripts/package.sh makes one from it all the same whose files are all
# under /usr, the bundle in /usr/lib/lv2.
# Usage: check_package_after_user_install.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed (package dpkg)"; exit 0; }
work=$(mktemp -d "$build/user-then-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
home="$work/home"
tree="$work/build"
# The README's per-user line: every format into the home folder, nothing
# into the prefix (which would be /usr/local, the machine's).
cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DMIRVANE_BUILD_TESTS=OFF -DMIRVANE_BUILD_BENCHMARKS=OFF \
    -DMIRVANE_LV2_INSTALL_DIR="$home/.lv2" -DMIRVANE_VST3_INSTALL_DIR="$home/.vst3" \
    -DMIRVANE_CLAP_INSTALL_DIR="$home/.clap" -DMIRVANE_BIN_INSTALL_DIR="$home/.local/bin" \
    -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$tree" -j "$(nproc)" >/dev/null
cmake --install "$tree" >/dev/null
[ -f "$home/.lv2/mirvane-skelt.lv2/libmirvane-skelt.so" ] || fail "the per-user install put no bundle in ~/.lv2"
if grep -q '^MIRVANE_FORMATS:BOOL=ON$' "$tree/CMakeCache.txt"; then
    for file in .vst3/mirvane-skelt-hq.vst3 .clap/mirvane-skelt-hq.clap .local/bin/mirvane-skelt-hq; do
        [ -e "$home/$file" ] || fail "the per-user install put no ~/$file"
    done
fi
# A stand-in prefix, so that anything the per-user line misses shows here.
if [ -d "$work/prefix" ] && [ -n "$(find "$work/prefix" -type f)" ]; then
    find "$work/prefix" -type f
    fail "the per-user install put files under the prefix"
fi

if (cd "$tree" && cpack -G DEB >"$work/cpack.log" 2>&1); then
    fail "cpack made a package from a tree that installs into $home/.lv2"
fi
grep -q 'scripts/package.sh' "$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack's refusal does not say what to run"; }

BUILD_DIR="$tree" "$source_dir/scripts/package.sh" >"$work/package.out" 2>&1 || { cat "$work/package.out"; fail "scripts/package.sh"; }
package=$(tail -n 1 "$work/package.out")
dpkg-deb -c "$package" | awk '{ print $6 }' >"$work/paths"
grep -qx './usr/lib/lv2/mirvane-skelt.lv2/libmirvane-skelt.so' "$work/paths" ||
    { cat "$work/paths"; fail "the package's bundle is not in /usr/lib/lv2"; }
if grep -v '^\./usr/' "$work/paths" | grep -vx '\./'; then
    fail "the package has files outside /usr"
fi
echo "PASS: after a per-user install in the same build folder, the package installs into /usr/lib/lv2 only"
