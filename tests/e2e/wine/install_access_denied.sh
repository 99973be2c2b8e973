#!/usr/bin/env bash
# A destination the user may not write, under Wine. Told that it is the
# elevated copy (-el), the installer never restarts itself but says that
# the folder is not accessible (exit code 1). Without -el, the probe file
# in the destination is refused and the installer starts an elevated copy
# of itself ("runas", with -el and the destination), waits for it and
# ends with its exit code; the elevated copy writes no probe file, so here
# it fails at the files themselves (exit code 9). Nothing is written. Wine
# has no elevation of its own: "runas" simply starts the copy. As root, who
# may write anywhere, Wine runs without the capabilities that override
# file permissions.
source "$(dirname "$0")/harness.sh"
e2e_begin install_access_denied

mkdir -p "$WORK/payload" "$WORK/locked"
printf 'payload\r\n' >"$WORK/payload/a.txt"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -- a.txt
chmod a-w "$WORK/locked"
locked=$(win_path "$WORK/locked")

limited=()
if [ "$(id -u)" = 0 ]; then
    limited=(setpriv --bounding-set=-dac_override,-dac_read_search)
fi
if "${limited[@]}" touch "$WORK/locked/probe" 2>/dev/null; then
    echo "SKIP: this user may write into a read-only folder"
    exit 77
fi
# The Wine server opens the files, so it must run with the same limits: a
# new one starts with the first program.
/usr/lib/wine/wineserver -k 2>/dev/null || true

# expect_message TEXT SHOT: a message box with TEXT, answered with OK.
expect_message() {
    wait_window Error 60 >/dev/null
    controls Error >"$WORK/message.txt"
    grep -qF "$1" "$WORK/message.txt" ||
        fail "the message reads: $(cut -f4 "$WORK/message.txt" | tr '\n' ' ')"
    answer Error 1 "$2"
}

# run_limited ARGS...: the installer, started as run_installer does.
run_limited() {
    "${limited[@]}" "$WINE" "$WORK/setup.exe" "$@" >>"$ART/wine.log" 2>&1 &
    STUB_PID=$!
}

# elevated_copies DEST: the installers running with the elevated copy's
# parameters for DEST, as Wine shows Windows command lines.
elevated_copies() {
    # Through a file: grep's own command line holds the text it looks for.
    ps -eo args >"$WORK/processes.txt"
    grep -cF -- "setup.exe -el -s2 -d$1 -p -sp" "$WORK/processes.txt" || true
}

# A new folder in the locked one: its creation is refused.
run_limited -el -s "-d$locked\\app"
wait_window Error 60 >/dev/null
[ "$(elevated_copies "$locked\\app")" = 0 ] || fail "the elevated copy restarted itself"
expect_message "folder is not accessible" refused-elevated
wait_installer 30
expect_exit 1

# The locked folder itself: it can be entered, the probe file is refused.
run_limited -s "-d$locked"
wait_window Error 60 >/dev/null
[ "$(elevated_copies "$locked")" = 1 ] || fail "no elevated copy runs: $(grep -F setup.exe "$WORK/processes.txt")"
expect_message "could not be created" elevated-copy-failed
# The elevated copy's dialog stays with "Close".
dialog=$(wait_window "$START_DIALOG" 30)
screenshot elevated-copy
click_template_point "$dialog" $START_W $START_H "${INSTALL_BUTTON[@]}"
wait_installer 60
expect_exit 9
[ -z "$(ls -A "$WORK/locked")" ] || fail "something was written into the locked folder"
