#!/usr/bin/env bash
# The second volume of a set is missing and the next-volume prompt is
# answered with Cancel: the log reports "The required volume is absent" as
# an error line, a warning box follows, the entry that continued there is
# not left behind half written while the one before it stays, and the exit
# code is 1.
source "$(dirname "$0")/harness.sh"
e2e_begin install_volume_absent

mkdir -p "$WORK/payload"
printf 'first file\r\n' >"$WORK/payload/first.txt"
head -c 400000 /dev/urandom >"$WORK/payload/split.bin"
mkdir -p "$WORK/set"
make_installer "$WORK/set/setup.exe" "" "$WORK/payload" -m0 -v300k -- first.txt split.bin
[ "$(first_block "$WORK/set/setup.part2.moq")" = continued ] ||
    fail "the second volume does not continue split.bin"
rm "$WORK/set/setup.part2.moq"

dest="$WORK/dest"
run_installer "$WORK/set/setup.part1.exe" "-d$(win_path "$dest")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
answer "Next volume is required" 2 prompt
answer Error 1 warning
wait_window_closed Error
screenshot log

controls "$START_DIALOG" >"$WORK/controls.txt"
log=$(awk -F'\t' '$1 == 103 { print $4 }' "$WORK/controls.txt")
label=$(awk -F'\t' '$1 == 1 { print $4 }' "$WORK/controls.txt")
[[ "$log" == *"The required volume is absent"* ]] || fail "the log does not report the missing volume: $log"
[ "$label" = Close ] || fail "the Install button reads \"$label\", not \"Close\""
click_control "$START_DIALOG" 1
wait_installer 30
expect_exit 1
[ "$(cat "$dest/first.txt")" = $'first file\r' ] || fail "first.txt was not installed whole"
[ "$(ls -A "$dest")" = first.txt ] || fail "left behind beside first.txt: $(ls -A "$dest")"
