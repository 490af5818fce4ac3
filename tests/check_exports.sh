#!/bin/sh
# A library's dynamic symbol table defines the one entry point and nothing else.
# Usage: check_exports.sh LIBRARY SYMBOL
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}')
echo "defined: $defined"
[ "$defined" = "$2" ]
