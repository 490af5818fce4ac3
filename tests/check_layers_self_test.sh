#!/bin/sh
# The layer check fails where it should: an include that points up a layer,
# added to a scratch copy of the sources, in each kind of source file it
# reads (a header, a .cpp, the chain's .inc), makes it fail.
# Usage: check_layers_self_test.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for file in dsp/ChainSpan.inc dsp/PeakFilter.h dsp/Gains.cpp; do
    rm -rf "$scratch/copy"
    mkdir "$scratch/copy"
    for room in log ports curves dsp plugin ui formats; do cp -R "$source/$room" "$scratch/copy/"; done
    "$source/tests/check_layers.sh" "$scratch/copy" >/dev/null || { echo "the clean copy fails the check"; exit 1; }
    printf '#include "plugin/PedalInstance.h"\n' >>"$scratch/copy/$file"
    if "$source/tests/check_layers.sh" "$scratch/copy" >/dev/null; then
        echo "FAIL: an upward include in $file passes the layer check"
        exit 1
    fi
    echo "an upward include in $file fails the layer check"
done
# DPF outside formats/, and formats/ reaching into the LV2 boundary.
for case in 'plugin/Descriptor.cpp #include "DistrhoPlugin.hpp"' 'formats/HqPlugin.cpp #include "plugin/PedalInstance.h"'; do
    file=${case%% *}
    rm -rf "$scratch/copy"
    mkdir "$scratch/copy"
    for room in log ports curves dsp plugin ui formats; do cp -R "$source/$room" "$scratch/copy/"; done
    printf '%s\n' "${case#* }" >>"$scratch/copy/$file"
    if "$source/tests/check_layers.sh" "$scratch/copy" >/dev/null; then
        echo "FAIL: ${case#* } in $file passes the layer check"
        exit 1
    fi
    echo "${case#* } in $file fails the layer check"
done
