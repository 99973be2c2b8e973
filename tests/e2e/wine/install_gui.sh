#!/usr/bin/env bash
# An install through the start dialog: the test clicks Install, the dialog
# closes by itself when the files are in place, exit code 0.
source "$(dirname "$0")/harness.sh"
e2e_begin install_gui

make_payload "$WORK/payload"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -s -- app

run_installer "$WORK/setup.exe" "-d$(win_path "$WORK/dest")"
dialog=$(wait_window "$START_DIALOG" 60)
screenshot start
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
wait_window_closed "$START_DIALOG" 60
wait_installer 60
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
