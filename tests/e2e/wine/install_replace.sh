#!/usr/bin/env bash
# Installing over existing files asks before each one is replaced. The test
# answers No for a.txt (the old file stays), Rename for b.txt (the new file
# goes under the typed name, the old one stays), and Yes to All for c.txt,
# after which d.txt is replaced without a question. A typed name is
# relative to the destination.
source "$(dirname "$0")/harness.sh"
e2e_begin install_replace

mkdir -p "$WORK/payload" "$WORK/dest"
for name in a b c d; do
    printf 'new %s\r\n' $name >"$WORK/payload/$name.txt"
    printf 'old %s\r\n' $name >"$WORK/dest/$name.txt"
done
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -- a.txt b.txt c.txt d.txt
renamed="b renamed.txt"

run_installer "$WORK/setup.exe" "-d$(win_path "$WORK/dest")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"

ask="Confirm file replace"
answer "$ask" 109 replace-a
wait_window "$ask" >/dev/null
[ "$(control_text "$ask" 101)" = b.txt ] || fail "the second question is not about b.txt"
answer "$ask" 110 replace-b
wait_window Rename >/dev/null
click_control Rename 102
xdotool key ctrl+a BackSpace
xdotool type --delay 20 "$renamed"
[ "$(control_text Rename 102)" = "$renamed" ] || fail "the new name was not typed: $(control_text Rename 102)"
screenshot rename
click_control Rename 1
answer "$ask" 111 replace-c
wait_window_closed "$START_DIALOG" 60
wait_installer 30
expect_exit 0

check() { [ "$(cat "$WORK/dest/$1")" = "$2"$'\r' ] || fail "$1 holds \"$(cat "$WORK/dest/$1")\", expected \"$2\""; }
check a.txt "old a"
check b.txt "old b"
check "b renamed.txt" "new b"
check c.txt "new c"
check d.txt "new d"
