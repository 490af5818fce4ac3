#!/bin/sh
# A library's dynamic symbol table defines its entry points and nothing else.
# Usage: check_exports.sh LIBRARY "SYMBOL..." (in the order nm sorts them)
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | tr '\n' ' ' | sed 's/ $//')
echo "defined: $defined"
[ "$defined" = "$2" ]
