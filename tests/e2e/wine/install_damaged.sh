#!/usr/bin/env bash
# An installer whose packed data was damaged after it was made: the log
# shows the CRC error as an error line in bold dark red, a warning box
# reports it, the Install button then reads "Close", the damaged file is
# not left behind and the exit code is 3. Cancel stays usable beside
# "Close" and ends the dialog the same way: the run's exit code 3 stays,
# it does not become the user break's 255. A silent install (-s) shows the
# same dialog, which it creates only for the errors, with the same log.
source "$(dirname "$0")/harness.sh"
e2e_begin install_damaged

mkdir -p "$WORK/payload"
printf 'first file\r\n' >"$WORK/payload/a.txt"
head -c 5000 /dev/zero | tr '\0' 'B' >"$WORK/payload/b.txt"
printf 'third file\r\n' >"$WORK/payload/c.txt"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m0 -- a.txt b.txt c.txt
# One byte of b.txt's stored data, after the stub. (awk reads all of
# grep's output: "head" would end grep early, a failure under pipefail.)
offset=$(grep -obUaF BBBB "$WORK/setup.exe" | awk -F: 'NR == 1 { print $1 }')
printf 'X' | dd of="$WORK/setup.exe" bs=1 seek="$offset" conv=notrunc status=none

# damaged_install BUTTON NAME [-s]: installs into dest-NAME, silently with
# -s, and ends the dialog with BUTTON (1 "Close", 2 "Cancel") once the
# warning was answered.
damaged_install() {
    local button="$1" dest="$WORK/dest-$2" switches=()
    [ -z "${3:-}" ] || switches=("$3")
    run_installer "$WORK/setup.exe" "${switches[@]}" "-d$(win_path "$dest")"
    if [ ${#switches[@]} -eq 0 ]; then
        dialog=$(wait_window "$START_DIALOG" 60)
        click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
    fi
    answer Error 1 "warning-$2"
    wait_window_closed Error
    screenshot "log-$2"

    controls "$START_DIALOG" >"$WORK/controls.txt"
    local log label colours
    log=$(awk -F'\t' '$1 == 103 { print $4 }' "$WORK/controls.txt")
    label=$(awk -F'\t' '$1 == 1 { print $4 }' "$WORK/controls.txt")
    [[ "$log" == *"CRC failed in b.txt"* ]] || fail "the log does not report the CRC error: $log"
    [ "$label" = Close ] || fail "the Install button reads \"$label\", not \"Close\""
    # Error lines are drawn in RGB(160, 0, 0); nothing else in the dialog is.
    colours=$(convert "$ART/log-$2.png" -format '%c' histogram:info:-)
    grep -q '(160,0,0)' <<<"$colours" || fail "no dark red error line in the screenshot"

    click_control "$START_DIALOG" "$button"
    wait_installer 30
    expect_exit 3
    [ -f "$dest/a.txt" ] && [ -f "$dest/c.txt" ] || fail "the sound files must be installed"
    [ ! -e "$dest/b.txt" ] || fail "the damaged file was left behind"
}

damaged_install 1 close
damaged_install 2 cancel
damaged_install 1 silent -s
