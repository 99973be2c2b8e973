#!/usr/bin/env bash
# The command line as scripts use it: usage and exit codes of mistakes, a
# file that is no archive, @lists with -x, names with '/', the listing as
# JSON read by a real JSON parser, and -sfx finding the installed stub.
#
#   moq_cli.sh MOQ
source "$(dirname "$0")/moq_common.sh"

# Mistakes: each with its exit code and what standard error must say.
expect_error() {
    local code="$1" message="$2"
    shift 2
    run "$code" "$@"
    grep -qF -- "$message" err.log || { cat err.log; fail "moq $*: no '$message' on standard error"; }
}
expect_error 2 "Usage: moq COMMAND"
[ ! -s out.log ] || fail "moq alone wrote to standard output"
expect_error 2 "unknown switch -z" -z a.moq
expect_error 2 "unknown switch -bogus for 'x'" x a.moq -bogus
printf 'no archive here\n' > plain.txt
for command in l x t; do expect_error 2 "plain.txt is not an archive" $command plain.txt; done
expect_error 6 "Cannot open" l missing.moq

# @list and -x: exactly the files expected, in the list's order.
mkdir -p tree/src/sub tree/build tree/docs
for f in src/a.c src/a.o src/sub/b.c src/sub/b.o build/out.bin docs/readme.txt docs/notes.txt top.txt; do
    printf '%s\n' "$f" > "tree/$f"
done
printf 'src\r\n\r\ndocs/readme.txt\r\n' > list.txt
(cd tree && run 0 a -q ../picked.moq @../list.txt top.txt -x '*.o' -x build)
run 0 l picked.moq
names=$(awk '$NF ~ /^(src|docs|top)/ {print $NF}' out.log | tr '\n' ' ')
[ "$names" = "src src/a.c src/sub src/sub/b.c docs/readme.txt top.txt " ] || fail "packed: $names"
(cd tree && expect_error 2 "cannot read the list file" a ../none.moq @../nolist.txt)

# JSON: names with quotes, backslash-free separators, control characters
# and letters beyond ASCII, read back by Python's parser.
mkdir json
printf 'q\n' > 'json/say "hi".txt'
printf 'c\n' > "json/tab"$'\t'"bell"$'\a'".txt"
printf 'u\n' > 'json/déjà vu 日本.txt'
mkdir json/sub && printf 'deep\n' > json/sub/deep.txt
run 0 a -q -m3 json.moq json
run 0 l -json json.moq
python3 - out.log <<'PY' || fail "the JSON listing is wrong"
import json, sys, zlib
doc = json.load(open(sys.argv[1], encoding="utf-8"))
names = {e["name"]: e for e in doc["entries"]}
expected = {"json", "json/say \"hi\".txt", "json/tab\tbell\a.txt", "json/déjà vu 日本.txt", "json/sub",
            "json/sub/deep.txt"}
assert set(names) == expected, sorted(names)
deep = names["json/sub/deep.txt"]
assert deep["size"] == 5 and not deep["folder"] and deep["crc32"] == "%08X" % zlib.crc32(b"deep\n"), deep
assert deep["modified"].endswith("Z") and deep["accessed"] is None, deep
assert names["json/sub"]["folder"] and names["json/sub"]["crc32"] is None
assert doc["totals"]["files"] == 4 and doc["totals"]["folders"] == 2, doc["totals"]
assert doc["sfx_offset"] == 0 and doc["volumes"] == 1 and doc["comment"] is False
PY
grep -q $'\a' out.log && fail "a control character reached the JSON text"

# -sfx without a stub, or with a bare name, takes the stub installed beside
# moq (../share/moq/ from its folder); an explicit path wins.
mkdir -p prefix/bin prefix/share/moq
cp "$MOQ" prefix/bin/moq
printf 'MZ installed stub\n' > prefix/share/moq/moqsfx.exe
printf 'MZ other stub\n' > other.exe
MOQ=$PWD/prefix/bin/moq
run 0 a -q -sfx -m0 default.exe tree/top.txt -x nothing
run 0 a -q -sfx moqsfx.exe -m0 named.exe tree/top.txt
run 0 a -q -sfx ./other.exe -m0 explicit.exe tree/top.txt
for f in default named; do
    [ "$(head -c 18 $f.exe)" = "MZ installed stub" ] || fail "$f.exe does not start with the installed stub"
done
[ "$(head -c 14 explicit.exe)" = "MZ other stub" ] || fail "the explicit stub was not used"
