#!/usr/bin/env bash
# Cancel in the start dialog, before Install and while a large file is
# being extracted: exit code 255 both times; nothing is installed in the
# first case, and in the second the half-written file is removed while the
# file completed before it stays.
source "$(dirname "$0")/harness.sh"
e2e_begin install_cancel

mkdir -p "$WORK/payload"
printf 'small file\r\n' >"$WORK/payload/first.txt"
# Random text coded with PPM takes seconds to decode on any machine, so the
# cancel lands in the middle of it; stored zeros were written so fast that
# an idle machine could finish before the click arrived.
head -c 4000000 /dev/urandom | base64 -w 76 >"$WORK/payload/large.bin"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -mp -- first.txt large.bin

# Before extraction.
run_installer "$WORK/setup.exe" "-d$(win_path "$WORK/before")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${CANCEL_BUTTON[@]}"
wait_window_closed "$START_DIALOG"
wait_installer 30
expect_exit 255
[ ! -e "$WORK/before" ] || fail "Cancel before Install left $(ls -A "$WORK/before")"

# During extraction.
run_installer "$WORK/setup.exe" "-d$(win_path "$WORK/during")"
dialog=$(wait_window "$START_DIALOG" 60)
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
# Files are written under a temporary name and take their own only when
# complete: first.txt in place means large.bin is being written.
wait_for_file "$WORK/during/first.txt"
screenshot extracting
click_template_point "$dialog" $START_W $START_H "${CANCEL_BUTTON[@]}"
wait_installer 60
expect_exit 255
[ "$(cat "$WORK/during/first.txt")" = $'small file\r' ] || fail "first.txt was not kept whole"
[ ! -e "$WORK/during/large.bin" ] || fail "the cancelled file was left behind ($(stat -c %s "$WORK/during/large.bin") bytes)"
[ -z "$(ls "$WORK/during" | grep -i '^__moq_')" ] || fail "a temporary file was left behind: $(ls "$WORK/during")"
