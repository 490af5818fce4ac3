#!/bin/sh
# The plug-in in PipeWire's filter chain, on a PipeWire daemon of its own:
# its own runtime and configuration folders and socket, the Dummy driver, no
# session manager, no audio device, so the machine's own PipeWire and sound
# cards are never touched. The filter chain is the README's ready
# configuration (docs/pipewire/), loaded as a fragment of the daemon's
# configuration as ~/.config/pipewire/pipewire.conf.d/ would load it, and one
# with other control values. pw-play plays the demo signal into it and
# pw-record records what comes out (as 32-bit floats), linked by hand with
# pw-link as a session manager would link them; then the recording is
# compared with tools/render of the same signal at the same block size (the
# quantum), bit for bit, with the one quantum of silence PipeWire runs the
# filter on before the signal rendered in front. pw-play leaves out a
# file's last partial quantum, so the comparison ends before it. A quantum
# of 1024: at 512 and below pw-play now and then misses a cycle here even
# when it runs SCHED_FIFO, and the filter gets a quantum of silence; a run
# that differs is run once more, and says so.
# Prints PASS, FAIL or SKIP lines and exits non-zero on a failure.
# Usage: pipewire_check.sh BUILD_DIR WORK_DIR
set -u
build=$1
work=$2/pipewire
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/common.sh"
shipped="$here/../../docs/pipewire/guitar-through-mirvane-skelt.conf"
shown=PipeWire
. "$here/report.sh"
for tool in pipewire pw-play pw-record pw-cli pw-link; do
    if ! command -v "$tool" >/dev/null; then
        skip "$tool is not installed (packages pipewire, pipewire-bin)"
        exit 0
    fi
done
mkdir -p "$work"
"$build/tools/make_demo_signal" "$work/input.wav" >/dev/null || exit 1
bytes=$(wc -c <"$work/input.wav")
frames=$((bytes / 4 - 11))  # 32-bit mono, a 44-byte header

# The daemon: the native protocol, streams and links, no device; the clock at
# 48 kHz with the quantum fixed.
daemon_config() {
    cat <<EOF
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
    default.clock.quantum = $1
    default.clock.min-quantum = $1
    default.clock.max-quantum = $1
    support.dbus = false
    mem.allow-mlock = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt args = { nice.level = -11 rt.prio = 88 } flags = [ ifexists nofail ] }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-profiler }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
]
EOF
}

# Streams take ports only once a session manager configures them: mono, in
# the DSP format.
dsp_ports() {
    format='"format": { "mediaType": "audio", "mediaSubtype": "raw", "format": "F32P", "rate": 48000,
        "channels": 1, "position": [ "MONO" ] }'
    timeout 10 pw-cli set-param "$1" PortConfig "{ \"direction\": \"$2\", \"mode\": \"dsp\", \"monitor\": false,
        $format }" >/dev/null 2>&1
}
wait_for_node() {
    for _ in $(seq 50); do
        timeout 5 pw-cli ls Node 2>/dev/null | grep -q "node.name = \"$1\"" && return 0
        sleep 0.1
    done
    return 1
}
wait_for_port() {
    for _ in $(seq 50); do
        timeout 5 pw-link "$1" 2>/dev/null | grep -qx "$2" && return 0
        sleep 0.1
    done
    return 1
}

# One run: the filter chain in `fragment` at quantum `quantum`; the
# recording goes to `recorded`. Non-zero when a step fails, with the step in
# $problem.
run_chain() {
    fragment=$1 quantum=$2 recorded=$3
    runtime="$work/runtime-$quantum"
    config="$work/config-$quantum"
    rm -rf "$runtime" "$config" "$recorded"
    mkdir -p "$runtime" "$config/check.conf.d"
    daemon_config "$quantum" >"$config/check.conf"
    cp "$fragment" "$config/check.conf.d/"
    (
        # The clients (pw-cli, pw-link, pw-play, pw-record) take Debian's
        # client configuration; nothing is read from the user's folders.
        export XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$config" \
            PIPEWIRE_REMOTE=pipewire-0 LV2_PATH="$build/lv2"
        PIPEWIRE_CONFIG_DIR="$config" timeout 120 $realtime pipewire -c check.conf >"$work/daemon-$quantum.log" 2>&1 &
        daemon=$!
        stop() {
            kill "$@" 2>/dev/null
            kill "$daemon" 2>/dev/null
            wait "$daemon" 2>/dev/null
        }
        wait_for_node mirvane-skelt.output
        dsp_ports mirvane-skelt.input Input
        dsp_ports mirvane-skelt.output Output
        if ! wait_for_port -o mirvane-skelt.output:output_MONO; then
            echo "the filter chain did not start (its log: $work/daemon-$quantum.log)" >"$work/problem"
            stop
            exit 1
        fi
        timeout 60 $realtime pw-record -P '{ node.name = "check.recorder" }' --format f32 --rate 48000 --channels 1 \
            "$recorded" >"$work/record.log" 2>&1 &
        recorder=$!
        timeout 60 $realtime pw-play -P '{ node.name = "check.player" }' "$work/input.wav" >"$work/play.log" 2>&1 &
        player=$!
        wait_for_node check.recorder
        wait_for_node check.player
        dsp_ports check.recorder Input
        dsp_ports check.player Output
        # Linked before the driver exists: an unlinked stream would start
        # as soon as it does.
        if ! wait_for_port -i check.recorder:input_MONO || ! wait_for_port -o check.player:output_MONO ||
            ! timeout 10 pw-link check.player:output_MONO mirvane-skelt.input:input_MONO ||
            ! timeout 10 pw-link mirvane-skelt.output:output_MONO check.recorder:input_MONO; then
            echo "linking the player, the filter chain and the recorder" >"$work/problem"
            stop "$recorder" "$player"
            exit 1
        fi
        # It lingers after pw-cli leaves.
        timeout 10 pw-cli create-node spa-node-factory "{ factory.name = support.node.driver
            node.name = check.driver priority.driver = 20000 object.linger = true }" >/dev/null 2>&1
        wait "$player"
        sleep 0.5
        kill -INT "$recorder"
        wait "$recorder"
        stop
    ) || { problem=$(cat "$work/problem" 2>/dev/null); return 1; }
    [ -s "$recorded" ] || { problem="nothing recorded"; return 1; }
}

# Without real-time scheduling a client can miss a cycle, and the filter
# then gets silence for a quantum: the daemon and the two clients run
# SCHED_FIFO where that is allowed.
realtime=""
chrt -f 20 true 2>/dev/null && realtime="chrt -f 20"

# The controls a fragment sets, as tools/render takes them.
controls_of() {
    sed -n 's/.*control = { *\([^}]*[^ }]\) *}.*/\1/p' "$1" | sed 's/ *= */=/g'
}

# check NAME FRAGMENT QUANTUM [CONTROLS]: the fragment's recording against
# tools/render of the plug-in the fragment names, with the fragment's
# controls or those given.
check() {
    name=$1 fragment=$2 quantum=$3
    controls=${4:-$(controls_of "$fragment")}
    uri=$(sed -n 's/.*plugin = "\([^"]*\)".*/\1/p' "$fragment")
    # shellcheck disable=SC2086 # the controls are words
    LV2_PATH="$build/lv2" "$build/tools/render" "$uri" "$work/input.wav" "$work/own-$quantum.wav" \
        --block "$quantum" --lead-in "$quantum" $controls >"$work/render-$quantum.out" ||
        { fail "$name: tools/render"; return; }
    compared=$(((frames / quantum + 1) * quantum))
    matched=0 again=""
    for attempt in 1 2; do
        if ! run_chain "$fragment" "$quantum" "$work/recorded-$quantum.wav"; then
            fail "$name at quantum $quantum: $problem"
            return
        fi
        if "$build/tools/wav_compare" "$work/own-$quantum.wav" "$work/recorded-$quantum.wav" --frames "$compared" \
            >"$work/compare-$quantum.out"; then
            matched=1
            break
        fi
        again=" (on a second run: the first lost a quantum, $(cat "$work/compare-$quantum.out"))"
    done
    if [ "$matched" = 1 ]; then
        peak=$(sed -n 's/.*peak \([-0-9.]*\) dBFS.*/\1/p' "$work/render-$quantum.out")
        pass "$name ($controls) at quantum $quantum renders what tools/render renders, bit for bit over $compared frames, peak $peak dBFS$again"
        case $peak in
            -*) ;;
            *) [ "$fragment" = "$shipped" ] && fail "the README's configuration clips: peak $peak dBFS" ;;
        esac
    else
        cat "$work/compare-$quantum.out"
        fail "$name at quantum $quantum differs from tools/render"
    fi
}

check "the README's filter chain" "$shipped" 1024
sed -e 's/curve = 14 drive = 12 level = 24/curve = 3 drive = 20 level = 24 mix = 50 band = -30 pre_gain = 6/' \
    "$shipped" >"$work/other-controls.conf"
check "a filter chain with other controls" "$work/other-controls.conf" 1024
# PipeWire passes a control as it is typed, so a typo (240 for 24) reaches
# the plug-in, which holds it to the level's range: it plays as the level's
# maximum, 48, bit for bit, in both plug-ins.
sed -e 's/level = 24/level = 240/' "$shipped" >"$work/level-typo.conf"
check "the README's filter chain with level = 240" "$work/level-typo.conf" 1024 "curve=14 drive=12 level=48"
sed -e "s|plugin = \"$mirvane_uri\"|plugin = \"$mirvane_hq_uri\"|" "$work/level-typo.conf" >"$work/hq-level-typo.conf"
check "the HQ edition with level = 240" "$work/hq-level-typo.conf" 1024 "curve=14 drive=12 level=48"
report_exit
