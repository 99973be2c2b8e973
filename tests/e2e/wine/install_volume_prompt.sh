#!/usr/bin/env bash
# A GUI install of a solid, packed set of three volumes whose last volume
# was moved to another folder: the next-volume prompt shows the name it
# looked for, the test types where the volume is now and presses OK, and
# the install completes with exact files and exit code 0.
source "$(dirname "$0")/harness.sh"
e2e_begin install_volume_prompt

make_payload "$WORK/payload"
head -c 250000 /dev/urandom >"$WORK/payload/app/more.bin"
touch -d '2021-06-15 10:20:30.1234567' "$WORK/payload/app/more.bin"
# Two fifths of the whole installer per volume give three volumes.
make_installer "$WORK/whole.exe" "" "$WORK/payload" -m3 -s -- app
mkdir -p "$WORK/set"
make_installer "$WORK/set/setup.exe" "" "$WORK/payload" -m3 -s "-v$(($(stat -c %s "$WORK/whole.exe") * 2 / 5))" -- app
[ -f "$WORK/set/setup.part3.moq" ] && [ ! -e "$WORK/set/setup.part4.moq" ] ||
    fail "the set is not three volumes: $(ls "$WORK/set")"
mkdir -p "$WORK/moved elsewhere"
mv "$WORK/set/setup.part3.moq" "$WORK/moved elsewhere/"

run_installer "$WORK/set/setup.part1.exe" "-d$(win_path "$WORK/dest")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
prompt="Next volume is required"
wait_window "$prompt" 60 >/dev/null
screenshot prompt
controls "$prompt" >"$WORK/prompt.txt"
proposed=$(awk -F'\t' '$1 == 101 { print $4 }' "$WORK/prompt.txt")
[ "$proposed" = "$(win_path "$WORK/set/setup.part3.moq")" ] ||
    fail "the prompt proposes \"$proposed\", not the missing volume"
grep -qF 'You need to have the following volume to continue extraction:' "$WORK/prompt.txt" ||
    fail "the prompt lacks its explanation"
# The proposed path is selected whole and typed over.
click_control "$prompt" 101
xdotool key End shift+Home
xdotool type --delay 20 "$(win_path "$WORK/moved elsewhere/setup.part3.moq")"
answer "$prompt" 1
wait_window_closed "$START_DIALOG" 60
wait_installer 60
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
