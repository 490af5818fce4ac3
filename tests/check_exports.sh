#!/bin/sh
# The library's dynamic symbol table defines lv2_descriptor and nothing else.
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}')
echo "defined: $defined"
[ "$defined" = "lv2_descriptor" ]
