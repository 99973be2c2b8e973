#!/usr/bin/env bash
# Sets of volumes through moq: round trips across 2, 3 and 30 volumes,
# stored and packed, solid, encrypted, as an installer, with both ways of
# numbering; listing a set; a missing volume asked for on a terminal, and
# refused without one.
#
#   moq_volumes.sh MOQ
source "$(dirname "$0")/moq_common.sh"

mkdir -p src/sub
seq 1 40000 > src/numbers.txt
head -c 150000 /dev/urandom > src/sub/random.bin
printf 'x' > src/one-byte
: > src/empty
head -c 40000 /dev/zero | tr '\0' 'S' > stub.exe

# round_trip NAME FIRST_VOLUME COUNT SWITCHES...: makes the set of $TREE
# (src unless set), checks how many volumes it has, then tests and extracts
# it from its first volume.
round_trip() {
    local name="$1" first="$2" count="$3"
    shift 3
    rm -rf set out ./*.moq ./*.m[0-9][0-9] ./*.exe.moq
    mkdir set
    local tree="${TREE:-src}"
    run 0 a -q "$@" "set/$name" "$tree"
    local made
    made=$(find set -type f | wc -l)
    [ "$made" -eq "$count" ] || fail "$*: $made volumes, expected $count"
    run 0 t -q -ppw "set/$first"
    run 0 x -q -ppw -o out "set/$first"
    diff -r "$tree" "out/$tree" || fail "$*: extracted files differ"
}

size=$(du -cb src/* src/sub/* | tail -1 | cut -f1)
round_trip arc.moq arc.part1.moq 2 -m0 -v$(( size / 2 + 1000 ))
round_trip arc.moq arc.part1.moq 3 -m0 -s -p -ppw -v$(( size / 3 + 1000 ))
round_trip arc.moq arc.part1.moq 30 -m0 -hppw -v$(( size / 30 + 200 ))
round_trip arc.moq arc.moq 3 -m3 -s -vn -v80k
[ -f set/arc.m00 ] && [ -f set/arc.m01 ] || fail "-vn: volumes not named .m00, .m01"

# A solid stream that goes from LZ (repeated random data) to PPM (text) and
# back to LZ, cut inside entries.
mkdir mixed
head -c 30000 /dev/urandom > noise
cat noise noise noise > mixed/a.bin
for i in $(seq 1 3000); do echo "the installer extracts file $(( i * i % 99991 )) of package $(( i % 5 ))"; done > mixed/b.txt
cat noise mixed/a.bin > mixed/c.bin
TREE=mixed round_trip arc.moq arc.part1.moq 4 -m5 -s -v10k

# An installer: the stub goes into the first volume only.
round_trip setup.exe setup.part1.exe 3 -m3 -sfx stub.exe -v80k
[ -f set/setup.part2.moq ] && [ -f set/setup.part3.moq ] || fail "sfx: volume names"
head -c 40000 set/setup.part1.exe | cmp -s - stub.exe || fail "sfx: the first volume does not start with the stub"
! grep -qa SSSSSSSS set/setup.part2.moq || fail "sfx: the stub is in the second volume"

# The list follows the set and shows each entry once.
run 0 l set/setup.part1.exe
[ "$(grep -c 'random.bin' out.log)" -eq 1 ] || fail "list: random.bin not listed once"
grep -q 'Volume: yes, 3 volumes' out.log || fail "list: the set's facts"

# A missing volume without a terminal: nothing to ask, exit code 1.
mv set/setup.part2.moq moved.bin
rm -rf out
run 1 x -q -o out set/setup.part1.exe </dev/null
grep -qF 'The required volume is absent' err.log || fail "missing: message"
run 1 l set/setup.part1.exe </dev/null
grep -q 'the next one is missing' out.log || fail "missing: list"

# On a terminal the user names the file, and "-" cancels.
if script -qec true /dev/null >/dev/null 2>&1; then
    rm -rf out
    printf 'moved.bin\n%s\n' "$work/set/setup.part3.moq" |
        script -qec "'$MOQ' x -q -o out set/setup.part1.exe" /dev/null >term.log 2>&1 ||
        { cat term.log; fail "terminal: the named volume was not used"; }
    grep -q 'setup.part2.moq is missing' term.log || fail "terminal: the question names the volume"
    diff -r src out/src || fail "terminal: extracted files differ"
    rm -rf out
    set +e
    printf -- '-\n' | script -qec "'$MOQ' x -q -o out set/setup.part1.exe" /dev/null >term.log 2>&1
    rc=$?
    set -e
    [ $rc -eq 1 ] || { cat term.log; fail "terminal cancel: exit code $rc"; }
    grep -qF 'The required volume is absent' term.log || fail "terminal cancel: message"
fi
echo "moq volumes: all passed"
