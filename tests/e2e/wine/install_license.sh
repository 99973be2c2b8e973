#!/usr/bin/env bash
# A script with a licence: the licence dialog comes first, under the title
# the script gives and showing the script's text; Decline cancels the
# installation before anything is installed, with exit code 255.
source "$(dirname "$0")/harness.sh"
e2e_begin install_license

make_payload "$WORK/payload"
write_script "$WORK/script.txt" \
    "License=Licence agreement" \
    "{" \
    "You may install this test payload as often as you like." \
    "}"
make_installer "$WORK/setup.exe" "$WORK/script.txt" "$WORK/payload" -- app

run_installer "$WORK/setup.exe" "-d$(win_path "$WORK/dest")"
wait_window "Licence agreement" 60 >/dev/null
controls "Licence agreement" | grep -qF "You may install this test payload" || fail "the licence text is not shown"
answer "Licence agreement" 2 license
wait_installer 30
expect_exit 255
[ ! -e "$WORK/dest" ] || fail "a declined licence still installed $(ls -A "$WORK/dest")"
