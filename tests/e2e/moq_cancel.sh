#!/usr/bin/env bash
# A run of moq x or moq a that is stopped while it writes: Ctrl+C (SIGINT),
# a closed terminal (SIGHUP) and SIGTERM end it with exit code 255 and
# delete the file it was writing; kill -9 leaves only a temporary file,
# which the next run into the folder removes; a file size limit is a write
# error (exit code 5). Never is a half-written file left under its name.
#
#   moq_cancel.sh MOQ
source "$(dirname "$0")/moq_common.sh"

mkdir src
head -c 400000000 /dev/zero > src/big.bin
"$MOQ" a -q -m0 big.moq src/big.bin

# The temporary file that moq writes in `folder` (empty when none).
temporary_in() {
    find "$1" -maxdepth 1 -name '__moq_*.tmp' 2>/dev/null | head -n 1
}

# Starts moq in the background, sends `signal` as soon as its temporary
# file appears in `folder`, and checks the exit code and that `file` is
# not there.
stop_when_writing() {
    local signal="$1" code="$2" folder="$3" file="$4"
    shift 4
    "$MOQ" "$@" >/dev/null 2>&1 &
    local pid=$! waited=0
    # Stop at once: moq writes the 400 MB in a fraction of a second now,
    # and is past its signal set-up once the file exists.
    while [ -z "$(temporary_in "$folder")" ]; do
        sleep 0.005
        waited=$((waited + 1))
        [ $waited -lt 2000 ] || fail "moq $1 never started writing in $folder"
    done
    kill "-$signal" $pid 2>/dev/null || fail "moq $1 finished before it could be stopped"
    set +e
    wait $pid
    local rc=$?
    set -e
    [ $rc -eq "$code" ] || fail "moq $1: exit code $rc after SIG$signal, expected $code"
    [ ! -e "$file" ] || fail "moq $1 left $file behind after SIG$signal"
}

for signal in INT HUP TERM; do
    stop_when_writing $signal 255 out/src out/src/big.bin x -q big.moq -o out
    [ -z "$(temporary_in out/src)" ] || fail "x: SIG$signal left a temporary file"
    rm -rf out
    stop_when_writing $signal 255 . again.moq a -q -m0 again.moq src/big.bin
    [ -z "$(temporary_in .)" ] || fail "a: SIG$signal left a temporary file"
done

# kill -9 runs nothing: the temporary file stays, the name stays free, and
# the next extraction into the folder removes the leftover.
stop_when_writing KILL 137 out/src out/src/big.bin x -q big.moq -o out
[ -n "$(temporary_in out/src)" ] || fail "kill -9: no temporary file left to clear up"
run 0 x -q -y big.moq -o out
cmp -s src/big.bin out/src/big.bin || fail "the run after kill -9 extracted something else"
[ -z "$(temporary_in out/src)" ] || fail "the run after kill -9 left the old temporary file"

# A file size limit far below the entry: a write error, and nothing left.
rm -rf out
set +e
(ulimit -f 1000; exec "$MOQ" x -q big.moq -o out) >out.log 2>err.log
rc=$?
set -e
[ $rc -eq 5 ] || { cat err.log; fail "file size limit: exit code $rc, expected 5"; }
[ ! -e out/src/big.bin ] || fail "file size limit: big.bin left behind"
[ -z "$(temporary_in out/src)" ] || fail "file size limit: temporary file left behind"
echo "cancel passed"
