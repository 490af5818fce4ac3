#!/bin/sh
# The log's tests pass whatever TMPDIR says: here it names a folder in the
# build tree, on another file system than the /tmp of the tests' own (a
# tmpfs each test program mounts), where a user's TMPDIR=$HOME/tmp or
# /var/tmp would be. A fixture that must sit beside the log (a hard link to
# it) is made there, never in TMPDIR.
# Usage: check_tmpdir_elsewhere.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
elsewhere="$build/tmpdir-elsewhere"
mkdir -p "$elsewhere"
export TMPDIR="$elsewhere"
"$build/tests/log_tests"
"$build/tests/boundary_tests" --gtest_filter='LogFile.*'
