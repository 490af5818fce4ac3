#!/bin/sh
# Builds the Debian package from a build tree and installs it into a scratch
# root, as dpkg would unpack it: the bundle must be in /usr/lib/lv2 and the
# copyright and changelog in /usr/share/doc/mirvane-skelt, lintian (when
# installed) must find no error and no warning, lilv must find the plug-in
# there with every preset, and the installed library must play audio through
# a preset. A cross build's programs run under the
# emulator given (lilv's own tools read only the Turtle files).
# Usage: check_package.sh BUILD_DIR [EMULATOR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
emulator=${2:-}
. "$here/../scripts/common.sh"
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed (package dpkg)"; exit 0; }
work=$(mktemp -d "$build/package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/out/mirvane-skelt_*.deb)
echo "built $(basename "$package")"
dpkg-deb -I "$package" | grep -E '^ (Package|Version|Architecture|Depends):'
dpkg-deb -x "$package" "$work/root"
bundle="$work/root/usr/lib/lv2/mirvane-skelt.lv2"
for file in copyright changelog.gz; do
    [ -f "$work/root/usr/share/doc/mirvane-skelt/$file" ] ||
        { echo "FAIL: $file is not in /usr/share/doc/mirvane-skelt"; exit 1; }
done
if command -v lintian >/dev/null; then
    # --no-cfg: the machine's lintian settings do not count.
    if ! lintian --no-cfg --fail-on error,warning "$package" >"$work/lintian.log" 2>&1; then
        cat "$work/lintian.log"
        echo "FAIL: lintian finds errors or warnings in $(basename "$package")"
        exit 1
    fi
    echo "PASS: lintian finds no error and no warning in $(basename "$package")"
else
    echo "SKIP: lintian is not installed (package lintian)"
fi
for file in manifest.ttl mirvane-skelt.ttl mirvane-skelt-hq.ttl mirvane-skelt-ui.ttl presets.ttl modgui.ttl \
    libmirvane-skelt.so libmirvane-skelt-hq.so libmirvane-skelt-ui.so modgui/icon-skelt.html modgui/icon-skelt-hq.html \
    modgui/stylesheet.css modgui/screenshot-skelt.png modgui/screenshot-skelt-hq.png modgui/dial-drive.png; do
    [ -f "$bundle/$file" ] || { echo "FAIL: $file is not in /usr/lib/lv2/mirvane-skelt.lv2"; exit 1; }
done

# The other formats, where this build makes them.
if grep -q '^MIRVANE_FORMATS:BOOL=ON$' "$build/CMakeCache.txt"; then
    for file in usr/lib/vst3/mirvane-skelt-hq.vst3/Contents/*-linux/mirvane-skelt-hq.so usr/lib/clap/mirvane-skelt-hq.clap \
        usr/bin/mirvane-skelt-hq usr/share/man/man1/mirvane-skelt-hq.1.gz; do
        # shellcheck disable=SC2086 # the VST3's architecture folder is a pattern
        [ -f $work/root/$file ] || { echo "FAIL: /$file is not in the package"; exit 1; }
    done
    $emulator "$work/root/usr/bin/mirvane-skelt-hq" --help | grep -q '^Usage:' ||
        { echo "FAIL: the packaged JACK program does not answer --help"; exit 1; }
    echo "PASS: the package holds the VST3 in /usr/lib/vst3, the CLAP in /usr/lib/clap and the JACK program in /usr/bin"
fi

export LV2_PATH="$work/root/usr/lib/lv2"
info=$(lv2info "$mirvane_uri")
expected=$(grep -c 'a pset:Preset' "$bundle/manifest.ttl")
found=$(echo "$info" | awk '/^\tPresets:/ { listing = 1; next } listing && /^$/ { exit } listing { n++ } END { print n + 0 }')
[ "$found" -eq "$expected" ] || { echo "FAIL: lilv lists $found presets of $expected"; exit 1; }
# lilv prints the binary as a file URI, with a space or a % escaped.
binary=$(printf '%s' "$bundle/libmirvane-skelt.so" | sed 's/%/%25/g; s/ /%20/g')
echo "$info" | grep -qF "file://$binary" || { echo "FAIL: lilv loads another binary"; exit 1; }
$emulator "$build/tools/make_demo_signal" "$work/input.wav"
"$here/private_tmp.sh" $emulator "$build/tools/render" "$mirvane_uri" "$work/input.wav" "$work/output.wav" \
    --preset "$mirvane_uri#preset-hard-fuzz"
echo "PASS: the package installs the bundle into /usr/lib/lv2, where lilv finds it with its $found presets"
