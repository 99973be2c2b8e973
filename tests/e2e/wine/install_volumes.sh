#!/usr/bin/env bash
# Silent installs (-s -dDIR) of installers split into volumes that sit
# beside them, every file exact and exit code 0: three stored volumes, the
# first ending exactly after an entry (its end block announces the next
# volume) and the second inside an entry's data; three packed volumes with
# the old numbering (setup.exe, setup.m00, setup.m01); and thirty solid volumes
# with encrypted headers and data, the password given by -p, so that the
# cipher runs on across every cut.
source "$(dirname "$0")/harness.sh"
e2e_begin install_volumes

payload="$WORK/payload"
mkdir -p "$payload/app/docs"
printf 'hello from the installer\r\n' >"$payload/app/readme.txt"
head -c 60000 /dev/urandom >"$payload/app/first-volume-ends-after-me.bin"
head -c 300000 /dev/urandom >"$payload/app/docs/split-across-volumes.bin"
seq 1 3000 | sed 's/^/line of text /' >"$payload/app/docs/last.txt"
find "$payload" -type f -exec touch -d '2021-06-15 10:20:30.1234567' {} +
chmod a-w "$payload/app/docs/last.txt"
names=(app/readme.txt app/first-volume-ends-after-me.bin app/docs/split-across-volumes.bin app/docs/last.txt)

# Stored data keeps every offset predictable: the entry after the one that
# must end the first volume starts where the same installer without volumes
# has its header (the 32 fixed bytes before the name). The volume is cut
# just after that point plus the end block, too short for another header.
make_installer "$WORK/whole.exe" "" "$payload" -m0 -- "${names[@]}"
name_at=$(grep -obUaF 'split-across-volumes.bin' "$WORK/whole.exe" | awk -F: 'NR == 1 { print $1 }')
volume_size=$((name_at - 32 + 7 + 10))

mkdir -p "$WORK/set"
make_installer "$WORK/set/setup.exe" "" "$payload" -m0 "-v$volume_size" -- "${names[@]}"
for v in setup.part1.exe setup.part2.moq setup.part3.moq; do
    [ -f "$WORK/set/$v" ] || fail "the set has no $v: $(ls "$WORK/set")"
done
[ ! -e "$WORK/set/setup.part4.moq" ] || fail "the set has more than three volumes"
[ "$(first_block "$WORK/set/setup.part2.moq")" = entry ] ||
    fail "the second volume starts with $(first_block "$WORK/set/setup.part2.moq"), not a new entry"
[ "$(first_block "$WORK/set/setup.part3.moq")" = continued ] ||
    fail "the third volume starts with $(first_block "$WORK/set/setup.part3.moq"), not a continued entry"

run_installer "$WORK/set/setup.part1.exe" -s "-d$(win_path "$WORK/dest")"
wait_installer 60
screenshot end
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"

# The old numbering: the volumes after the installer count in its
# extension's place.
rm -rf "$WORK/dest" "$WORK/set"
make_installer "$WORK/whole.exe" "" "$payload" -m3 -- "${names[@]}"
mkdir -p "$WORK/set"
make_installer "$WORK/set/setup.exe" "" "$payload" -m3 -vn "-v$(($(stat -c %s "$WORK/whole.exe") * 2 / 5))" -- "${names[@]}"
[ "$(ls "$WORK/set" | tr '\n' ' ')" = "setup.exe setup.m00 setup.m01 " ] ||
    fail "the old-numbering set is $(ls "$WORK/set")"
run_installer "$WORK/set/setup.exe" -s "-d$(win_path "$WORK/dest")"
wait_installer 60
expect_exit 0
expect_tree "$WORK/expected" "$WORK/dest"

# Thirty volumes: each is the whole divided by 29.5, so the last one is
# about half full and a slightly different packed size keeps the count.
rm -rf "$WORK/dest" "$WORK/set" "$WORK/expected"
head -c 5500000 /dev/urandom >"$payload/app/large.bin"
touch -d '2021-06-15 10:20:30.1234567' "$payload/app/large.bin"
make_installer "$WORK/whole.exe" "" "$payload" -m3 -s -hp'volume secret' -- app
volume_size=$(($(stat -c %s "$WORK/whole.exe") * 10 / 295))
mkdir -p "$WORK/set"
make_installer "$WORK/set/setup.exe" "" "$payload" -m3 -s -hp'volume secret' "-v$volume_size" -- app
[ -f "$WORK/set/setup.part30.moq" ] && [ ! -e "$WORK/set/setup.part31.moq" ] ||
    fail "the encrypted set is not thirty volumes: $(ls "$WORK/set" | wc -l)"
run_installer "$WORK/set/setup.part1.exe" -s "-d$(win_path "$WORK/dest")" '-pvolume secret'
wait_installer 120
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
