#!/bin/sh
# The UI opened and closed once and six times under valgrind, on Xvfb: no
# invalid access, and no more memory definitely lost after six cycles than
# after one (fontconfig's own set-up, done once per process, stays lost in
# both). Usage: check_ui_leaks.sh UI_TESTS
set -u
here=$(cd "$(dirname "$0")" && pwd)
command -v valgrind >/dev/null || { echo "SKIP: valgrind is not installed (package valgrind)"; exit 77; }
tests=$1
lost_after() {
    MIRVANE_UI_CYCLES=$1 "$here/run_under_xvfb.sh" valgrind --leak-check=full --errors-for-leak-kinds=none \
        --error-exitcode=3 "$tests" --gtest_filter='Ui.OpensAndClosesAgainAndAgain' >"$2" 2>&1
    status=$?
    [ "$status" -eq 0 ] || { cat "$2"; echo "FAIL: valgrind exit status $status after $1 cycles"; return 1; }
    sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$2" | tr -d ,
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
once=$(lost_after 1 "$work/once.log") || exit 1
six=$(lost_after 6 "$work/six.log") || exit 1
echo "definitely lost: ${once:-0} bytes after 1 cycle, ${six:-0} after 6"
[ "${six:-0}" -le "${once:-0}" ]
