#!/usr/bin/env bash
# Ctrl+C (SIGINT) during moq x and moq a: the run ends with exit code 255
# and the file it was writing is deleted, not left half-written.
#
#   moq_cancel.sh MOQ
source "$(dirname "$0")/moq_common.sh"

mkdir src
head -c 400000000 /dev/zero > src/big.bin
"$MOQ" a -q -m0 big.moq src/big.bin

# Starts moq in the background, interrupts it as soon as `file` appears,
# and checks how it ended.
interrupt_when() {
    local file="$1"
    shift
    "$MOQ" "$@" >/dev/null 2>&1 &
    local pid=$! waited=0
    # Interrupt at once: moq writes the 400 MB in a fraction of a second
    # now, and is past its signal set-up once the file exists.
    while [ ! -e "$file" ]; do
        sleep 0.005
        waited=$((waited + 1))
        [ $waited -lt 2000 ] || fail "$file never appeared"
    done
    kill -INT $pid 2>/dev/null || fail "moq $1 finished before it could be interrupted"
    set +e
    wait $pid
    local rc=$?
    set -e
    [ $rc -eq 255 ] || fail "moq $1: exit code $rc after Ctrl+C, expected 255"
    [ ! -e "$file" ] || fail "moq $1 left $file behind"
}

interrupt_when out/src/big.bin x -q big.moq -o out
interrupt_when again.moq a -q -m0 again.moq src/big.bin
echo "cancel passed"
