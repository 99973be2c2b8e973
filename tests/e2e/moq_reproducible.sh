#!/usr/bin/env bash
# Reproducible installers: two builds from the same files give the same
# bytes, whatever the number of threads, even when the second tree is a fresh copy, made in another order
# (so its folders list their files differently), touched, and read before
# the build (access times), as long as SOURCE_DATE_EPOCH lies before all
# of that. Without the variable, rebuilding unchanged files is identical
# too. Encrypted archives are the one exception: their salt is fresh.
#
#   moq_reproducible.sh MOQ [SWITCHES...]     e.g. "-m3 -s" -m5
set -euo pipefail
MOQ=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- -m3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

one="$work/one/tree"
mkdir -p "$one/b folder/inner" "$one/a folder" "$one/empty"
for name in zeta alpha mid Beta 'with space' ünï; do
    seq 1 3000 | sed "s/^/$name line /" > "$one/b folder/$name.txt"
done
head -c 200000 /dev/urandom > "$one/a folder/random.bin"
# Over a megabyte: parsed in several pieces, by as many threads as given.
seq 1 300000 | sed "s/^/row /" > "$one/a folder/big.txt"
cat "$one/b folder/"*.txt > "$one/b folder/inner/all.txt"
printf 'hello' > "$one/hello.txt"
head -c 40000 /dev/zero | tr '\0' 'S' > "$work/stub.exe"
printf 'Path=%%ProgramFiles%%\\Test\r\nSetup=tree\\hello.txt\r\n' > "$work/script.txt"

# The copy: folders and files created in reverse name order, with new times.
two="$work/two/tree"
mkdir -p "$two"
(cd "$one" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r d; do mkdir -p "$two/$d"; done
(cd "$one" && find . -type f | LC_ALL=C sort -r) | while IFS= read -r f; do cp "$one/$f" "$two/$f"; done
sleep 1.1
find "$two" -exec touch {} +

build() {  # tree-parent output switches...
    local parent=$1 out=$2
    shift 2
    (cd "$parent" && "$MOQ" a -q "$@" -sfx "$work/stub.exe" -c "$work/script.txt" "$out" tree) ||
        fail "moq a $* exited with $?"
}

for switches in "$@"; do
    # shellcheck disable=SC2086
    set -- $switches
    rm -f "$work"/*.exe.out
    build "$work/one" "$work/1.exe.out" "$@" -mt1
    # Read again since: new access times (set directly, as the mount may
    # update them lazily or never).
    find "$one" -type f -exec touch -a {} +
    build "$work/one" "$work/2.exe.out" "$@" -mt3
    cmp -s "$work/1.exe.out" "$work/2.exe.out" || fail "$switches: a rebuild of unchanged files differs"

    export SOURCE_DATE_EPOCH=1500000000
    build "$work/one" "$work/3.exe.out" "$@"
    build "$work/two" "$work/4.exe.out" "$@" -mt2
    unset SOURCE_DATE_EPOCH
    cmp -s "$work/3.exe.out" "$work/4.exe.out" || fail "$switches: a copied and touched tree gives other bytes"
    cmp -s "$work/1.exe.out" "$work/3.exe.out" && fail "$switches: SOURCE_DATE_EPOCH changed no time"
    "$MOQ" t -q "$work/4.exe.out" || fail "$switches: the reproducible build does not test clean"
done

# A bad SOURCE_DATE_EPOCH stops the build rather than giving a different one.
if SOURCE_DATE_EPOCH=yesterday "$MOQ" a -q "$work/bad.moq" "$one" 2>/dev/null; then
    fail "a malformed SOURCE_DATE_EPOCH was accepted"
fi
[ ! -e "$work/bad.moq" ] || fail "a malformed SOURCE_DATE_EPOCH left an archive"

# An archive written into the tree it packs never packs its earlier self,
# however its name is spelled.
for spelling in tree/self.moq ./tree/self.moq tree/../tree/self.moq "$work/one/tree/./self.moq"; do
    (cd "$work/one" && "$MOQ" a -q "$spelling" tree && "$MOQ" a -q "$spelling" tree) ||
        fail "moq a $spelling exited with $?"
    ! "$MOQ" l "$one/self.moq" | grep -qF 'tree\self.moq' || fail "$spelling: the archive packed itself"
done
rm "$one/self.moq"

# Encrypted archives get a fresh salt each time.
build "$work/one" "$work/5.exe.out" -psecret
build "$work/one" "$work/6.exe.out" -psecret
cmp -s "$work/5.exe.out" "$work/6.exe.out" && fail "two encrypted builds share their salt"
echo "ok"
