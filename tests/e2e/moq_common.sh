# The start that the moq end-to-end scripts share, sourced with the
# script's own arguments (the first names moq). It gives them:
#   MOQ   moq's absolute path
#   work  a scratch folder, made the current folder and removed on exit
#         (read-only files left by a test included)
#   fail  ends the test with a message
#   run   runs moq and checks its exit code, its output kept in out.log and
#         err.log; a script may define check_output to look at every run's
#         output as well
set -euo pipefail
MOQ=$(realpath "$1")

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# run EXPECTED_CODE ARGUMENTS...
run() {
    local code="$1"
    shift
    set +e
    "$MOQ" "$@" >out.log 2>err.log
    local rc=$?
    set -e
    [ $rc -eq "$code" ] || { cat out.log err.log; fail "moq $*: exit code $rc, expected $code"; }
    if declare -F check_output >/dev/null; then check_output "$*"; fi
}
