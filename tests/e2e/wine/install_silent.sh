#!/usr/bin/env bash
# A silent install (-s -dDIR): no window, the exact files with their times
# and read-only state in DIR, exit code 0. With nothing to show it loads
# nothing that only a window needs: no display driver, no common controls,
# no rich edit (Wine's loaddll channel names every module a process loads).
source "$(dirname "$0")/harness.sh"
e2e_begin install_silent

make_payload "$WORK/payload"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -- app

WINEDEBUG=+pid,+loaddll run_installer "$WORK/setup.exe" -s "-d$(win_path "$WORK/dest")"
wait_installer 60
screenshot end
expect_exit 0
# The log also holds the lines of the helper processes that Wine may start
# with the first program (its desktop among them): only the installer's own
# process counts. Each line starts with its process id.
pid=$(awk -F: '/Loaded L".*\\setup\.exe"/ { print $1; exit }' "$ART/wine.log")
[ -n "$pid" ] || fail "wine.log names no modules of the installer"
window_modules=$(grep "^$pid:" "$ART/wine.log" |
    grep -o -i -E '\\(winex11\.drv|comctl32\.dll|riched[0-9]+\.dll)"' | tr -d '\\"' | sort -u) || true
[ -z "$window_modules" ] || fail "the silent install loaded $(echo $window_modules)"
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
