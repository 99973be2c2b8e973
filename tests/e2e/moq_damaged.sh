#!/usr/bin/env bash
# Damaged and missing archives through moq x and moq t: the exact messages
# on standard error and the exit codes, and no damaged file left behind.
#
#   moq_damaged.sh MOQ
source "$(dirname "$0")/moq_common.sh"

mkdir src
printf 'first file\n' > src/a.txt
head -c 5000 /dev/zero | tr '\0' 'B' > src/b.txt
printf 'third file\n' > src/c.txt
(cd src && "$MOQ" a -q -m0 ../good.moq a.txt b.txt c.txt)

# Offset of the first occurrence of a text in a file.
offset_of() { grep -obUaF "$2" "$1" | head -1 | cut -d: -f1; }
# Overwrites one byte.
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# check NAME EXPECTED_CODE EXPECTED_STDERR COMMAND...: runs moq, compares.
check() {
    local name="$1" code="$2" expected="$3"
    shift 3
    set +e
    "$MOQ" "$@" >out.log 2>err.log
    local rc=$?
    set -e
    [ $rc -eq "$code" ] || { cat out.log err.log; fail "$name: exit code $rc, expected $code"; }
    [ "$(cat err.log)" = "$expected" ] || {
        diff <(echo "$expected") err.log || true
        fail "$name: standard error differs"
    }
}

# Data CRC: one byte of b.txt's stored data changed.
cp good.moq crc.moq
# A long run of the data: a few equal bytes may also stand in a header.
poke crc.moq "$(offset_of crc.moq "$(printf 'B%.0s' {1..64})")" 'X'
rm -rf out
check "crc x" 3 "CRC failed in b.txt" x -q crc.moq -o out
[ -f out/a.txt ] && [ -f out/c.txt ] || fail "crc: the good files must still be extracted"
[ ! -e out/b.txt ] || fail "crc: the damaged file must be deleted"
check "crc t" 3 "CRC failed in b.txt" t -q crc.moq

# A file header whose CRC is wrong: reported, and the entry still used.
cp good.moq header.moq
# hostOs, 17 bytes before the name: 3 is a system without Windows attributes.
poke header.moq $(( $(offset_of header.moq c.txt) - 17 )) '\x03'
rm -rf out
check "header x" 1 'The file "c.txt" header is corrupt' x -q header.moq -o out
[ "$(cat out/c.txt)" = "third file" ] || fail "header: the entry must still be extracted"

# Cut inside b.txt's data.
head -c "$(( $(offset_of good.moq BBBB) + 100 ))" good.moq > cut.moq
rm -rf out
check "cut x" 3 $'CRC failed in b.txt\nUnexpected end of archive' x -q cut.moq -o out
[ -f out/a.txt ] && [ ! -e out/b.txt ] || fail "cut: a.txt extracted, b.txt not"

# Packed data changed in the middle: the decoder ends the entry wherever
# the damage leads it, and the CRC tells.
seq 1 30000 > src/num.txt
(cd src && "$MOQ" a -q -m3 ../packed.moq num.txt)
middle=$(( $(stat -c %s packed.moq) / 2 ))
byte=$(od -An -tu1 -j "$middle" -N1 packed.moq | tr -d ' ')
poke packed.moq "$middle" "\\x$(printf %02x $(( byte ^ 0x55 )))"
rm -rf out
check "packed crc x" 3 "CRC failed in num.txt" x -q packed.moq -o out
[ ! -e out/num.txt ] || fail "packed: the damaged file must be deleted"
check "packed crc t" 3 "CRC failed in num.txt" t -q packed.moq

# Missing archive, and a file that is no archive.
check "missing" 6 "Cannot open missing.moq" x -q missing.moq -o out
printf 'not an archive at all' > plain.moq
check "not an archive (.moq)" 2 "plain.moq is not an archive" x -q plain.moq -o out
cp plain.moq plain.bin
check "not an archive (.bin)" 2 "plain.bin is not an archive" x -q plain.bin -o out
check "list not an archive" 2 "plain.moq is not an archive" l plain.moq

# Everything already there and -n: nothing extracted, a warning.
rm -rf out
"$MOQ" x -q good.moq -o out
check "all skipped" 1 "" x -q -n good.moq -o out
printf 'changed' > out/a.txt
check "replace all" 0 "" x -q -y good.moq -o out
[ "$(cat out/a.txt)" = "first file" ] || fail "-y must replace"
# No terminal and neither -y nor -n: the answer is no and nothing waits.
printf 'changed' > out/a.txt
check "no terminal" 1 "" x -q good.moq -o out </dev/null
[ "$(cat out/a.txt)" = "changed" ] || fail "without a terminal nothing may be replaced"

echo "damaged archives passed"
