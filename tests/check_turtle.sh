#!/bin/sh
# lv2_validate checks every Turtle file of the bundle against the LV2 schemas.
set -eu
report=$(lv2_validate "$1"/*.ttl 2>&1) || { echo "$report"; exit 1; }
echo "$report" | grep -v '^Skipping' || true
echo "$report" | grep -q 'Found 0 errors'
