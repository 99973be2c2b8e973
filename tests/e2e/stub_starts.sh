#!/usr/bin/env bash
# The stub alone, with no archive behind it, starts under Wine, says the
# installation ended with errors over its log (shown with "Close" although
# the install is silent), and ends with the warning code 1 once the user
# has closed both.
source "$(dirname "$0")/wine/harness.sh"
e2e_begin stub_starts

run_installer "$STUB" -s
id=$(wait_window Error 60)
screenshot message
xdotool search --onlyvisible --name "^${START_DIALOG}\$" >/dev/null || fail "the message shows without the log behind it"
xdotool key --window "$id" Return
id=$(wait_window "Pelkon self-extracting archive" 30)
screenshot log
xdotool key --window "$id" Return
wait_installer 60
expect_exit 1
