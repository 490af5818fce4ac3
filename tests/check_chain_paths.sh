#!/bin/sh
# Each object holding a build of the chain for one processor (the objects
# that define a processSpan... entry point) defines its entry points, the
# original's and the HQ edition's (processHqSpan...), and no other global. Any other, an inline function emitted out of line say, could
# be picked by the linker for code built for another processor, and run
# there. Usage: check_chain_paths.sh OBJECT... (the processor library's)
set -eu
status=1
for object in "$@"; do
    # DW.ref.__gxx_personality_v0, where the compiler emits one, is the same
    # pointer to the C++ runtime's unwinder in every object.
    globals=$(nm -C --defined-only "$object" | awk '$2 ~ /^[A-Z]$/ && $3 !~ /^DW\.ref\./ { $1 = ""; $2 = ""; print }' |
        sed 's/^ *//')
    case "$globals" in
        *processSpan*) ;;
        *) continue ;;
    esac
    echo "$(basename "$object"):"
    printf '%s\n' "$globals" | sed 's/^/    /'
    others=$(printf '%s\n' "$globals" | grep -v -E '^process(Hq)?Span[A-Za-z0-9]*\(' || true)
    [ -z "$others" ] || { echo "  not an entry point: $others"; exit 1; }
    status=0
done
# No chain build found at all fails too.
exit $status
