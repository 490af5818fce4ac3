#!/bin/sh
# Holds the rooms to their layers: each may include only the rooms below it,
# only the two library boundaries see LV2 (the UI also X11 and cairo, the
# plug-in cairo for its mixer-strip picture), and only formats/ sees DPF (its
# headers are named "Distrho*.hpp" or "Distrho*.h").
#
#   plugin, ui  ->  dsp  ->  ports  ->  curves  ->  log
#   formats     ->  ui's editor and painter, dsp, ports, curves, log, and the
#                   presets generated from bundle/
#
# Usage: check_layers.sh [SOURCE_DIR]. Prints every include that points the
# wrong way and fails if there is one. tests/check_layers_self_test.sh
# holds the check itself to failing on one.
set -eu
cd "${1:-$(dirname "$0")/..}"

allowed_rooms() {
    case $1 in
        curves) echo "log" ;;
        ports) echo "curves log" ;;
        dsp) echo "ports curves log" ;;
        plugin | ui) echo "dsp ports curves log" ;;
        formats) echo "ui dsp ports curves log bundle" ;;
        *) echo "" ;;
    esac
}
allowed_libraries() {
    case $1 in
        plugin) echo "lv2 cairo" ;;
        ui) echo "lv2 X11 cairo" ;;
        formats) echo "cairo DPF" ;;
        *) echo "" ;;
    esac
}

violations=$(
    for room in log ports curves dsp plugin ui formats; do
        [ -d "$room" ] || continue
        # Every source file, the chain's .inc files too.
        find "$room" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' -o -name '*.hpp' -o -name '*.c' \) |
            sort | while read -r file; do
            awk -v room="$room" -v rooms=" $(allowed_rooms "$room") " -v libraries=" $(allowed_libraries "$room") " \
                -v file="$file" '
                /^[ \t]*#[ \t]*include/ {
                    if (match($0, /"[^"]*"/)) {
                        target = substr($0, RSTART + 1, RLENGTH - 2)
                        slash = index(target, "/")
                        if (slash == 0 && target ~ /^Distrho[A-Za-z]*\.h(pp)?$/) {
                            if (index(libraries, " DPF ") == 0) print file ":" NR ": " room " may not include DPF (\"" target "\")"
                            next
                        }
                        if (slash == 0) { print file ":" NR ": \"" target "\" does not name its room"; next }
                        other = substr(target, 1, slash - 1)
                        if (other != room && index(rooms, " " other " ") == 0)
                            print file ":" NR ": " room " may not include \"" target "\""
                    } else if (match($0, /<[^>]*>/)) {
                        target = substr($0, RSTART + 1, RLENGTH - 2)
                        slash = index(target, "/")
                        top = slash ? substr(target, 1, slash - 1) : target
                        sub(/\.h$/, "", top)
                        if (top ~ /^(lv2|X11|cairo|lilv|gtest|benchmark)$/ && index(libraries, " " top " ") == 0)
                            print file ":" NR ": " room " may not include <" target ">"
                    }
                }' "$file"
        done
    done
)
if [ -n "$violations" ]; then
    echo "$violations"
    echo "includes that point up a layer or out of the boundaries: $(echo "$violations" | wc -l)"
    exit 1
fi
echo "layers: every include points down"
