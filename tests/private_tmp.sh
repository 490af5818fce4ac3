#!/bin/sh
# Runs a command with a /tmp of its own (a private mount namespace with an
# empty tmpfs there), so that the plug-in's log at /tmp/mirvane.log, whose path
# is fixed and shared by everything on the machine, is the command's own.
#
# What the command needs from the /tmp it was started in stays visible: each
# top-level entry of that /tmp that holds the current folder, this checkout,
# an absolute path among the arguments or a folder of LV2_PATH is bound back
# from the original. The log path itself never is, and a file the command
# creates directly in /tmp stays private. Every call makes a /tmp of its own,
# also inside another one's, whatever the environment says.
# Usage: private_tmp.sh COMMAND [ARGUMENT...]
set -eu
if [ "${1:-}" != --inside ]; then
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --mount "$0" --inside "$@"
    fi
    # Any other user becomes root of a user namespace of its own for this.
    exec unshare --user --map-root-user --mount "$0" --inside "$@"
fi
shift
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
start=$(pwd -P)

# The top-level entry of /tmp that a path lies in, or nothing.
entry_of() {
    case $1 in
        /tmp/*) rest=${1#/tmp/} && echo "${rest%%/*}" ;;
    esac
}
needed=$(
    entry_of "$start"
    entry_of "$checkout"
    for argument in "$@"; do
        case $argument in
            /*) entry_of "$(realpath -m -- "$argument")" ;;
        esac
    done
    old_ifs=$IFS
    IFS=:
    for folder in ${LV2_PATH:-}; do
        IFS=$old_ifs
        case $folder in
            /*) entry_of "$(realpath -m -- "$folder")" ;;
        esac
    done
)

# The original /tmp stays reachable through this descriptor once the tmpfs
# covers it; mount must not canonicalise the path, or it would find the new one.
exec 3</tmp
mount --make-rprivate /
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp
echo "$needed" | sort -u | while IFS= read -r name; do
    case $name in "" | . | .. | mirvane.log) continue ;; esac
    original="/proc/self/fd/3/$name"
    if [ -d "$original" ]; then
        mkdir "/tmp/$name"
    elif [ -e "$original" ]; then
        : >"/tmp/$name"
    else
        continue
    fi
    mount --no-canonicalize --rbind "$original" "/tmp/$name"
done
exec 3<&-
# A folder under /tmp is entered again through the entry bound back, so that
# its path names what it is; /tmp itself stays the original.
case $start in /tmp/*) cd "$start" ;; esac
exec "$@"
