#!/bin/sh
# The plug-in in Audacity, scripted through its mod-script-pipe module under
# Xvfb, with a configuration of its own: the demo signal imported, the
# plug-in applied with its factory preset "Octave fuzz" and then with its
# defaults, each exported as 32-bit float WAV and compared with tools/render
# bit for bit. What it takes, each seen here with Audacity 3.2.4:
# - the module switched on in audacity.cfg with its path and modification
#   time (else Audacity counts it as new and does not load it), and 32-bit
#   float export set there (the default is 16-bit);
# - the machine's other LV2 folders hidden (a mount namespace of its own with
#   an empty folder over /usr/lib/lv2), else Audacity scans every plug-in on
#   the machine and stops at a dialog about the ones it cannot load;
# - a first start that only registers and validates the plug-in: its
#   validating child makes the script pipes anew, and that start never
#   answers on them.
# Prints PASS, FAIL or SKIP lines and exits non-zero on a failure.
# Usage: audacity_check.sh BUILD_DIR WORK_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
shown=Audacity
. "$here/report.sh"
if [ "${3:-}" != --hidden-plugins ]; then
    for needed in audacity:audacity Xvfb:xvfb unshare:util-linux; do
        if ! command -v "${needed%%:*}" >/dev/null; then
            skip "${needed%%:*} is not installed (package ${needed#*:})"
            exit 0
        fi
    done
    if ! unshare --mount true 2>/dev/null; then
        skip "no mount namespace to hide the machine's other LV2 folders in"
        exit 0
    fi
    exec unshare --mount "$0" "$1" "$2" --hidden-plugins
fi
build=$1
work=$2/audacity
. "$here/../../scripts/common.sh"
mkdir -p "$work/empty"
mount --bind "$work/empty" /usr/lib/lv2 2>/dev/null ||
    { skip "cannot hide /usr/lib/lv2 (mount --bind refused)"; exit 0; }
"$build/tools/make_demo_signal" "$work/input.wav" >/dev/null || exit 1

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    LV2_PATH="$build/lv2"
rm -rf "$HOME" "$work/projects"
mkdir -p "$HOME/.config/audacity" "$work/projects"
module=$(ls /usr/lib/audacity/modules/mod-script-pipe.so /usr/lib/*/audacity/modules/mod-script-pipe.so \
    2>/dev/null | head -n 1)
if [ -z "$module" ]; then
    skip "no mod-script-pipe module (package audacity)"
    exit 0
fi
# 65542 is libsndfile's WAV with 32-bit float samples; 6 the float encoding.
# The projects' temporary files go to the check's folder: by default they
# stay in /var/tmp/audacity-$USER when Audacity is stopped, and the next
# start asks whether to recover them.
cat >"$HOME/.config/audacity/audacity.cfg" <<EOF
[Directories]
TempDir=$work/projects
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
EOF

# Bounded in time as well: an X server outlived the check twice in full CI
# runs, for a reason not found (never in runs of the host matrix alone).
timeout 300 Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
sleep 1
export DISPLAY=":$(cat "$work/display")"
to="/tmp/audacity_script_pipe.to.$(id -u)"
from="/tmp/audacity_script_pipe.from.$(id -u)"
audacity_pid=""
stop() {
    [ -n "$audacity_pid" ] && kill "$audacity_pid" 2>/dev/null && wait "$audacity_pid" 2>/dev/null
    audacity_pid=""
}
# The X server goes with the check, by force if it lingers.
stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$xvfb_pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$xvfb_pid" 2>/dev/null
}
trap 'stop; stop_xvfb' EXIT

# The first start registers the plug-in.
timeout 120 audacity >"$work/first-start.log" 2>&1 &
audacity_pid=$!
registered=0
for _ in $(seq 120); do
    # Its section, with Valid=1 once the validating child has loaded it.
    awk -v path="Path=$mirvane_uri" '$0 == path { ours = 1 } /^\[/ { ours = 0 } ours && /^Valid=1$/ { found = 1 }
        END { exit !found }' "$HOME/.config/audacity/pluginregistry.cfg" 2>/dev/null && { registered=1; break; }
    sleep 0.5
done
sleep 5
stop
if [ "$registered" = 0 ]; then
    fail "the first start did not register the plug-in (its log: $work/first-start.log)"
    exit 1
fi
# The stopped first start left its empty project behind: gone, so that the
# second start does not offer to recover it.
rm -f "$to" "$from"
rm -rf "$work/projects" && mkdir "$work/projects"
timeout 180 audacity >"$work/second-start.log" 2>&1 &
audacity_pid=$!
for _ in $(seq 120); do [ -p "$from" ] && [ -p "$to" ] && break; sleep 0.5; done
if ! [ -p "$from" ]; then
    fail "no script pipe after the second start (its log: $work/second-start.log)"
    exit 1
fi
sleep 2
# The pipes stay open for the whole session; Audacity opens them in this
# order.
exec 3>"$to" 4<"$from"
# One command, its answer up to the "BatchCommand finished" line and the
# empty line after it.
send() {
    printf '%s\n' "$1" >&3
    answer=""
    while IFS= read -r line <&4; do
        answer="$answer$line
"
        case $line in
            "BatchCommand finished: "*) IFS= read -r line <&4; break ;;
        esac
    done
    case $answer in
        *"BatchCommand finished: OK"*) return 0 ;;
        *) echo "$1: $answer" >>"$work/commands.log"; return 1 ;;
    esac
}
# Each case: the effect's command as Audacity's scripting takes it, and the
# same settings for tools/render.
apply_and_compare() {
    name=$1 effect=$2
    shift 2
    rm -f "$work/exported.wav"
    if ! send "Import2: Filename=$work/input.wav" || ! send "SelectAll:" || ! send "$effect" ||
        ! send "Export2: Filename=$work/exported.wav NumChannels=1" || ! send "RemoveTracks:"; then
        cat "$work/commands.log" 2>/dev/null
        fail "$name: a scripted command failed"
        return
    fi
    "$build/tools/render" "$mirvane_uri" "$work/input.wav" "$work/own.wav" --block 8192 "$@" >/dev/null
    if "$build/tools/wav_compare" "$work/own.wav" "$work/exported.wav" >"$work/compare.out"; then
        pass "$name: its export equals tools/render --block 8192, bit for bit ($(cat "$work/compare.out"))"
    else
        cat "$work/compare.out"
        fail "$name: its export differs from tools/render"
    fi
}
apply_and_compare 'the factory preset "Octave fuzz"' 'Mirvane-skelt: Use_Preset="Factory Preset:Octave fuzz"' \
    --preset "$mirvane_uri#preset-octave-fuzz"
apply_and_compare "the defaults" 'Mirvane-skelt: Use_Preset="<Factory Defaults>"'
report_exit
