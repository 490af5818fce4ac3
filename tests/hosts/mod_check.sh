#!/bin/sh
# Both plug-ins on a MOD pedalboard: MOD's own software (a dummy JACK server,
# mod-host and mod-ui, on loopback) from the test kit beside the project
# (../shared/tools/mod-stack, or MIRVANE_MOD_STACK), the pedalboard's page in
# headless Chromium. Checks what mod-ui reads of each plug-in (brand, label,
# the modgui with its files and ports, the curve and quality as
# enumerations with their labels), that a knob turned through mod-ui's
# websocket reaches mod-host, and that the pedalboard looks as
# docs/mod-pedalboard.png does (a tolerance for fonts). With MIRVANE_PICTURES
# set, the picture goes there as mod-pedalboard.png.
# Prints PASS, FAIL or SKIP lines and exits non-zero on a failure.
# Usage: mod_check.sh BUILD_DIR WORK_DIR, in a private /tmp (mod-ui deletes
# files at fixed paths there, and the plug-ins write their log there).
set -u
build=$1
work=$2/mod
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
shown="MOD"
. "$here/report.sh"
. "$source_dir/scripts/common.sh"

kit=${MIRVANE_MOD_STACK:-$source_dir/../shared/tools/mod-stack}
if [ ! -x "$kit/mod-stack.sh" ]; then
    skip "the MOD stack kit is not here ($kit/mod-stack.sh)"
    exit 0
fi
mkdir -p "$work"
# A stack of its own, built in its own cache: the host matrix may run twice
# at once (tests/check_log_untouched.sh runs it beside the suite's run).
export MOD_STACK_CACHE="$work/mod-stack"
stack() { "$kit/mod-stack.sh" "$@"; }
if ! stack build >"$work/build.out" 2>&1; then
    skip "the MOD stack cannot be built here: $(grep -m 1 'missing\|error' "$work/build.out" || tail -n 1 "$work/build.out")"
    exit 0
fi

trap 'stack stop >/dev/null 2>&1' EXIT
if ! stack start "$build/lv2" >"$work/start.out" 2>&1; then
    cat "$work/start.out"
    fail "the MOD stack did not start"
    exit 1
fi
stack add "$mirvane_uri" skelt >"$work/skelt.json" 2>"$work/add.err"
stack add "$mirvane_hq_uri" hq >"$work/hq.json" 2>>"$work/add.err"

# What mod-ui read of each, against what the bundle says.
check_effect() {
    /usr/bin/python3 - "$1" "$2" "$3" <<'EOF'
import json, os, sys
path, label, controls = sys.argv[1], sys.argv[2], sys.argv[3].split()
effect = json.load(open(path))
gui = effect.get("gui", {})
problems = []
if effect.get("brand") != "mirvane":
    problems.append("brand %r" % effect.get("brand"))
if effect.get("label") != label:
    problems.append("label %r" % effect.get("label"))
resources = gui.get("resourcesDirectory", "")
if not resources.endswith("mirvane-skelt.lv2/modgui") or not os.path.isdir(resources):
    problems.append("resources %r" % resources)
for key in ("iconTemplate", "stylesheet", "screenshot", "thumbnail"):
    if not os.path.isfile(gui.get(key, "")):
        problems.append("%s %r" % (key, gui.get(key)))
if [p["symbol"] for p in gui.get("ports", [])] != controls:
    problems.append("pedal controls %r" % [p["symbol"] for p in gui.get("ports", [])])
inputs = {p["symbol"]: p for p in effect["ports"]["control"]["input"]}
for symbol, count in (("curve", 26), ("quality", 3)):
    if symbol not in inputs:
        continue
    port = inputs[symbol]
    if not {"enumeration", "integer"} <= set(port["properties"]) or len(port.get("scalePoints", [])) != count:
        problems.append("%s: %r, %d labels" % (symbol, port["properties"], len(port.get("scalePoints", []))))
template = open(gui.get("iconTemplate", os.devnull)).read()
for symbol in controls:
    if 'mod-port-symbol="%s"' % symbol not in template:
        problems.append("no %s in the template" % symbol)
if problems:
    print("; ".join(problems))
    sys.exit(1)
print("brand %s, label %s, its modgui's %d controls (%s)" % (effect["brand"], effect["label"], len(controls),
                                                              ", ".join(controls)))
EOF
}
for edition in "skelt:skelt:curve drive level mix post3_gain" "hq:skelt HQ:curve quality drive level mix post3_gain"; do
    instance=${edition%%:*} rest=${edition#*:}
    label=${rest%%:*} controls=${rest#*:}
    if found=$(check_effect "$work/$instance.json" "$label" "$controls" 2>&1); then
        pass "mod-ui reads \"$label\" as the project's pedal: $found"
    else
        cat "$work/add.err"
        fail "mod-ui reads \"$label\" wrong: $found"
    fi
done

if stack param skelt drive 7.5 >"$work/param.out" 2>&1 &&
    grep -q "received 'param_set' '[0-9]*' 'drive' '7.500000'" "$work/param.out" &&
    grep -q "response 'resp 0'" "$work/param.out"; then
    pass "a turn of the Drive knob through mod-ui's websocket reaches mod-host, which takes it"
else
    cat "$work/param.out"
    fail "the Drive knob's change did not reach mod-host"
fi

if stack shot "$work/pedalboard.png" >"$work/shot.out" 2>&1 && [ -s "$work/pedalboard.png" ]; then
    # Both pedals' orange lettering is on the page: mod-ui drew the modgui,
    # not its default yellow pedal.
    drawn=$("$build/tools/picture_diff" --count 255,156,61 "$work/pedalboard.png" 2>/dev/null || echo 0)
    if [ "$drawn" -ge 200 ]; then
        pass "the pedalboard shows both pedals in the project's colours ($drawn pixels of their lettering)"
    else
        fail "the pedalboard shows no pedal of the project's ($work/pedalboard.png)"
    fi
    committed="$source_dir/docs/mod-pedalboard.png" found=""
    if [ -f "$committed" ] && found=$("$build/tools/picture_diff" "$committed" "$work/pedalboard.png" 0.10); then
        pass "the pedalboard looks as docs/mod-pedalboard.png does: $found"
    else
        fail "the pedalboard has drifted from docs/mod-pedalboard.png: ${found:-no committed picture} ($work/pedalboard.png)"
    fi
    [ -n "${MIRVANE_PICTURES:-}" ] && cp "$work/pedalboard.png" "$MIRVANE_PICTURES/mod-pedalboard.png"
else
    cat "$work/shot.out"
    fail "no screenshot of the pedalboard"
fi
report_exit
