# The host checks' report, sourced by each: PASS, FAIL and SKIP lines, each
# after the name in $shown where the check sets one, and the counts. A check
# ends with `report_exit`: non-zero when anything failed.
failed=0
passed=0
skipped=0
report_line() {
    if [ -n "${shown:-}" ]; then echo "$1: $shown: $2"; else echo "$1: $2"; fi
}
pass() {
    report_line PASS "$1"
    passed=$((passed + 1))
}
fail() {
    report_line FAIL "$1"
    failed=$((failed + 1))
}
skip() {
    report_line SKIP "$1"
    skipped=$((skipped + 1))
}
report_exit() {
    [ "$failed" -eq 0 ] && exit 0
    exit 1
}
