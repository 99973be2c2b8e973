#!/usr/bin/env bash
# Ctrl+C (SIGINT) during moq x and moq a: the run ends with exit code 255
# and the file it was writing is deleted, not left half-written.
#
#   moq_cancel.sh MOQ
set -euo pipefail
MOQ=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir src
head -c 400000000 /dev/zero > src/big.bin
"$MOQ" a -q -m0 big.moq src/big.bin

# Starts moq in the background, interrupts it as soon as a file matching
# `pattern` appears, and checks how it ended: nothing matching is left, and
# no `file` either.
interrupt_when() {
    local pattern="$1" file="$2"
    shift 2
    "$MOQ" "$@" >/dev/null 2>&1 &
    local pid=$! waited=0
    while ! compgen -G "$pattern" >/dev/null; do
        sleep 0.02
        waited=$((waited + 1))
        [ $waited -lt 500 ] || fail "$pattern never appeared"
    done
    sleep 0.2
    kill -INT $pid
    set +e
    wait $pid
    local rc=$?
    set -e
    [ $rc -eq 255 ] || fail "moq $1: exit code $rc after Ctrl+C, expected 255"
    ! compgen -G "$pattern" >/dev/null || fail "moq $1 left $pattern behind"
    [ ! -e "$file" ] || fail "moq $1 left $file behind"
}

# An entry is written under a temporary name beside its own.
interrupt_when 'out/src/__moq_*.tmp' out/src/big.bin x -q big.moq -o out
interrupt_when again.moq again.moq a -q -m0 again.moq src/big.bin
echo "cancel passed"
