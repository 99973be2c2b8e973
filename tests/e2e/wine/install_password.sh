#!/usr/bin/env bash
# Encrypted entries: the password prompt names the file, the test types the
# password, and every entry is installed with that one answer, exit code 0.
# Given by -p, the password is used without a prompt.
source "$(dirname "$0")/harness.sh"
e2e_begin install_password

make_payload "$WORK/payload"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -p'open sesame' -- app
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"

run_installer "$WORK/setup.exe" "-d$(win_path "$WORK/typed")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
prompt="Enter password"
wait_window "$prompt" >/dev/null
[[ "$(control_text "$prompt" 102)" == 'app\'?* ]] || fail "the prompt names no entry: $(control_text "$prompt" 102)"
type_into "$prompt" 101 'open sesame'
answer "$prompt" 1 prompt
wait_window_closed "$START_DIALOG" 60
wait_installer 60
expect_exit 0
expect_tree "$WORK/expected" "$WORK/typed"

run_installer "$WORK/setup.exe" -s "-d$(win_path "$WORK/given")" '-popen sesame'
wait_installer 60
expect_exit 0
expect_tree "$WORK/expected" "$WORK/given"
