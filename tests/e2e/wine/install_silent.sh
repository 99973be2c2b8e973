#!/usr/bin/env bash
# A silent install (-s -dDIR): no window, the exact files with their times
# and read-only state in DIR, exit code 0.
source "$(dirname "$0")/harness.sh"
e2e_begin install_silent

make_payload "$WORK/payload"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -- app

run_installer "$WORK/setup.exe" -s "-d$(win_path "$WORK/dest")"
wait_installer 60
screenshot end
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
