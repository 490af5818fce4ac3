#!/bin/sh
# Runs a command with a /tmp of its own (a private mount namespace with an
# empty tmpfs there), so that the plug-in's log at /tmp/mirvane.log, whose path
# is fixed and shared by everything on the machine, is the command's own.
# Usage: private_tmp.sh COMMAND [ARGUMENT...]
set -eu
if [ "${MIRVANE_PRIVATE_TMP:-}" = 1 ]; then exec "$@"; fi
if [ "${1:-}" = --inside ]; then
    shift
    mount --make-rprivate /
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp
    MIRVANE_PRIVATE_TMP=1 exec "$@"
fi
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --mount "$0" --inside "$@"
fi
# Any other user becomes root of a user namespace of its own for this.
exec unshare --user --map-root-user --mount "$0" --inside "$@"
