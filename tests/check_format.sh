#!/bin/sh
# Every C++ file of the project is formatted as .clang-format says.
# Usage: check_format.sh [SOURCE_DIR]. Prints what would change and fails.
set -eu
cd "${1:-$(dirname "$0")/..}"
format=$(command -v clang-format-14 || command -v clang-format || true)
# 77: ctest's skip; scripts/test.sh installs clang-format first.
[ -n "$format" ] || { echo "SKIP: clang-format is not installed (package clang-format)"; exit 77; }
# Tracked and new files, less those deleted but not yet committed; outside
# git, everything but the build trees.
files=$( (git ls-files --cached --others --exclude-standard '*.h' '*.cpp' '*.inc' 2>/dev/null ||
    find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print) |
    while read -r file; do [ -f "$file" ] && echo "$file"; done)
"$format" --dry-run -Werror $files
echo "format: $(echo "$files" | wc -w) files as .clang-format says"
