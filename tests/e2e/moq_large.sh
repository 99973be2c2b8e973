#!/usr/bin/env bash
# A file of more than 4 GiB (sparse, with data at both ends and across the
# 4 GiB boundary) survives moq a -m0, moq x and moq t byte for byte. Needs
# about 9 GB of free disk (the archive and the extracted copy are not
# sparse); skipped (exit 77) when the disk lacks that room.
#
#   moq_large.sh MOQ
set -euo pipefail
MOQ=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
need_kb=$((9 * 1024 * 1024))
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt "$need_kb" ]; then
    echo "SKIP: $free_kb KB free, $need_kb KB needed"
    exit 77
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/src"
big="$work/src/big.bin"
size=$(( (4 << 30) + 123457 ))
truncate -s $size "$big"
head -c 65536 /dev/urandom | dd of="$big" conv=notrunc status=none
head -c 65536 /dev/urandom | dd of="$big" bs=1 seek=$(( (4 << 30) - 30000 )) conv=notrunc status=none
head -c 1000 /dev/urandom | dd of="$big" bs=1 seek=$(( size - 1000 )) conv=notrunc status=none
touch -d '2020-02-29 23:59:58.9999999' "$big"

start=$SECONDS
(cd "$work/src" && "$MOQ" a -q -m0 "$work/big.moq" big.bin) || fail "moq a exited with $?"
added=$SECONDS
"$MOQ" l "$work/big.moq" | grep -q " $size " || fail "moq l does not show the 64-bit size"
"$MOQ" x -q "$work/big.moq" -o "$work/out" || fail "moq x exited with $?"
extracted=$SECONDS
cmp "$big" "$work/out/big.bin" || fail "extracted file differs"
[ "$(stat -c '%.7Y' "$big")" = "$(stat -c '%.7Y' "$work/out/big.bin")" ] || fail "time differs"
rm -f "$work/out/big.bin"
"$MOQ" t -q "$work/big.moq" || fail "moq t exited with $?"
tested=$SECONDS
echo "4 GiB round trip passed: add $((added - start)) s, extract $((extracted - added)) s, test $((tested - extracted)) s"
