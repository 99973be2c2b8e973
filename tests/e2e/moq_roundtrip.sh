#!/usr/bin/env bash
# Round trips through moq: a tree with empty files and folders, Unicode
# names, read-only files, binary and text data is archived with each method
# given, then extracted and tested. The extracted files must equal the
# originals byte for byte, with their modification times to 100 ns and their
# read-only state, whether decoded on one thread or ahead on several; an
# installer module (-sfx) must extract the same way.
#
#   moq_roundtrip.sh MOQ [METHOD SWITCHES...]     e.g. -m0 "-m3 -s"
set -euo pipefail
MOQ=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- -m0

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
src="$work/src"
tree="$src/tree"

mkdir -p "$tree/empty folder" "$tree/sub/deeper" "$tree/日本語"
: > "$tree/empty.txt"
printf 'hello\n' > "$tree/sub/hello.txt"
head -c 300000 /dev/urandom > "$tree/sub/random.bin"
seq 1 40000 | sed 's/^/a line of compressible text number /' > "$tree/sub/deeper/text.txt"
printf 'привет' > "$tree/Привет мир.txt"
printf 'こんにちは' > "$tree/日本語/ファイル.txt"
head -c 70000 /dev/zero > "$tree/zeros.bin"
printf 'keep me' > "$tree/readonly.txt"
# Times with a 100 ns remainder, as the archive keeps them; odd seconds too.
find "$tree" -type f -exec touch -d '2019-01-18 16:34:09.1234567' {} +
touch -d '2001-02-03 04:05:06.7' "$tree/sub/hello.txt"
chmod a-w "$tree/readonly.txt"

# One line per file and folder: path, kind, size, read-only state, time.
# Folder times are left out: extracting a folder's files changes them.
describe() {
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do
        if [ -d "$p" ]; then
            echo "$p dir"
        else
            ro=rw
            [ -w "$p" ] || ro=ro
            echo "$p file $(stat -c '%s' "$p") $ro $(stat -c '%.7Y' "$p")"
        fi
    done)
}
expected=$(describe "$src")

fail() { echo "FAIL: $*" >&2; exit 1; }

# A stub stand-in: any bytes without the archive marker will do here.
head -c 40000 /dev/zero | tr '\0' 'S' > "$work/stub.exe"
printf 'Path=%%ProgramFiles%%\\Test\r\nSetup=tree\\sub\\hello.txt\r\n' > "$work/script.txt"

for switches in "$@"; do
    for kind in plain sfx; do
        archive="$work/test.moq"
        extra=()
        if [ $kind = sfx ]; then
            archive="$work/setup.exe"
            extra=(-sfx "$work/stub.exe" -c "$work/script.txt")
        fi
        rm -rf "$archive" "$work/out"
        # shellcheck disable=SC2086
        (cd "$src" && "$MOQ" a -q $switches "${extra[@]}" "$archive" tree) ||
            fail "moq a $switches ($kind) exited with $?"

        set +e
        "$MOQ" x -q "$archive" -o "$work/out" >"$work/x.log" 2>&1
        rc=$?
        set -e
        [ $rc -eq 0 ] || { cat "$work/x.log"; fail "moq x $switches ($kind) exited with $rc"; }
        actual=$(describe "$work/out")
        if [ "$actual" != "$expected" ]; then
            diff <(echo "$expected") <(echo "$actual") >&2 || true
            fail "extracted tree differs ($switches, $kind)"
        fi
        cmp "$tree/sub/random.bin" "$work/out/tree/sub/random.bin" || fail "random.bin differs"

        # Decoded on one thread or ahead on four: the same files and lines.
        for mt in 1 4; do
            rm -rf "$work/mt"
            "$MOQ" x -mt$mt "$archive" -o "$work/mt" >"$work/x-mt$mt.log" 2>&1 ||
                fail "moq x -mt$mt ($switches, $kind)"
            [ "$(describe "$work/mt")" = "$expected" ] || fail "moq x -mt$mt extracted another tree"
            chmod -R u+w "$work/mt"
        done
        cmp "$work/x-mt1.log" "$work/x-mt4.log" || fail "-mt1 and -mt4 said different things ($switches, $kind)"

        # One entry alone: in a solid archive the entries before it are
        # decoded without being written.
        rm -rf "$work/one"
        "$MOQ" x -q "$archive" -o "$work/one" 'tree/sub/random.bin' || fail "moq x with a mask"
        [ "$(cd "$work/one" && find . -type f)" = "./tree/sub/random.bin" ] || fail "mask selected more"
        cmp "$tree/sub/random.bin" "$work/one/tree/sub/random.bin" || fail "random.bin alone differs"

        "$MOQ" t "$archive" >"$work/t.log" 2>&1 || { cat "$work/t.log"; fail "moq t $switches ($kind)"; }
        grep -q 'Testing tree/sub/random.bin' "$work/t.log" || fail "moq t did not name the entries"
        [ ! -e "$work/tree" ] || fail "moq t wrote something"

        "$MOQ" l "$archive" >"$work/l.log" || fail "moq l $switches ($kind)"
        if [ $kind = sfx ]; then
            grep -q '^SFX offset: 40000 (installer module)' "$work/l.log" || fail "SFX offset"
            grep -q '^Comment: present' "$work/l.log" || fail "the comment is missing"
        else
            grep -q '^Comment: none' "$work/l.log" || fail "moq l facts missing"
        fi
        grep -Eq '8 files, 5 folders$' "$work/l.log" || { cat "$work/l.log"; fail "moq l totals"; }
        chmod -R u+w "$work/out"
    done
done
echo "round trips passed: $*"
