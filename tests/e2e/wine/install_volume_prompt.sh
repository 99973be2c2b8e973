#!/usr/bin/env bash
# A GUI install of a solid, packed set of three volumes whose later volumes
# were moved to other folders. The next-volume prompt shows the name it
# looked for; the second volume's new path is typed into the prompt, the
# third's is chosen through Browse, whose file chooser offers the volume's
# own name as its first filter. Asked for the third volume, the prompt
# proposes it beside the second, where the typed name led. The install
# completes with exact files and exit code 0.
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
mkdir -p "$WORK/moved elsewhere" "$WORK/browsed"
mv "$WORK/set/setup.part2.moq" "$WORK/moved elsewhere/"
mv "$WORK/set/setup.part3.moq" "$WORK/browsed/"

prompt="Next volume is required"
# expect_proposed PATH: the prompt is open and proposes PATH.
expect_proposed() {
    local proposed
    proposed=$(control_text "$prompt" 101)
    [ "$proposed" = "$(win_path "$1")" ] || fail "the prompt proposes \"$proposed\", not $1"
}
# replace_text TITLE ID TEXT: types TEXT over the whole text of an edit.
replace_text() {
    click_control "$1" "$2"
    xdotool key End shift+Home
    xdotool type --delay 20 "$3"
}

run_installer "$WORK/set/setup.part1.exe" "-d$(win_path "$WORK/dest")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"

wait_window "$prompt" 60 >/dev/null
screenshot prompt
expect_proposed "$WORK/set/setup.part2.moq"
controls "$prompt" | grep -qF 'You need to have the following volume to continue extraction:' ||
    fail "the prompt lacks its explanation"
replace_text "$prompt" 101 "$(win_path "$WORK/moved elsewhere/setup.part2.moq")"
answer "$prompt" 1

wait_window "$prompt" 60 >/dev/null
expect_proposed "$WORK/moved elsewhere/setup.part3.moq"
click_control "$prompt" 102
chooser="Next volume"
wait_window "$chooser" 30 >/dev/null
screenshot chooser
filter=$(control_text "$chooser" 1136)
[ "$filter" = setup.part3.moq ] || fail "the chooser's first filter is \"$filter\""
replace_text "$chooser" 1148 "$(win_path "$WORK/browsed/setup.part3.moq")"
xdotool key Return
wait_window_closed "$chooser"
expect_proposed "$WORK/browsed/setup.part3.moq"
answer "$prompt" 1

wait_window_closed "$START_DIALOG" 60
wait_installer 60
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
