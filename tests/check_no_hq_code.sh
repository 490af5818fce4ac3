#!/bin/sh
# The original's library holds none of the HQ edition's code: nothing of the
# anti-aliasing, the oversampling or the quality changes is linked into it.
# Read from its full symbol table, which must show the original's own
# processor, so that a stripped library cannot pass unread.
# Usage: check_no_hq_code.sh LIBRARY
set -eu
symbols=$(nm -C "$1")
printf '%s\n' "$symbols" | grep -q 'DistortionPedal::' ||
    { echo "no symbols of the processor in $1: stripped?"; exit 1; }
hq=$(printf '%s\n' "$symbols" |
    grep -E 'HqPedal|HqChain|processHqSpan|processSpanHq|HalfBand|NyquistLowPass|IntegratedTable|antiAlias|[Oo]versampl|latencyAt' ||
    true)
if [ -n "$hq" ]; then
    echo "the HQ edition's code in $1:"
    printf '%s\n' "$hq" | sed 's/^/    /'
    exit 1
fi
echo "$(basename "$1"): none of the HQ edition's code"
