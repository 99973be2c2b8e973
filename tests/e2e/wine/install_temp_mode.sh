#!/usr/bin/env bash
# "TempMode" with "Setup": the installer extracts into a new temporary
# folder by itself, runs the setup program there (a helper that records
# what it was given) and waits for it, and removes the folder when it ends.
# The setup program sees the installer's command line in "sfxcmd" and the
# installer's own path in "sfxname".
source "$(dirname "$0")/harness.sh"
e2e_begin install_temp_mode

mkdir -p "$WORK/payload"
cp "$E2E_TOOLS/setup_recorder.exe" "$WORK/payload/"
record="$WORK/record.txt"
write_script "$WORK/script.txt" \
    "TempMode" \
    "Setup=setup_recorder.exe \"$(win_path "$record")\""
make_installer "$WORK/setup.exe" "$WORK/script.txt" "$WORK/payload" -- setup_recorder.exe

run_installer "$WORK/setup.exe" ignored-token
wait_installer 60
expect_exit 0
[ -f "$record" ] || fail "the setup program did not run"
cp "$record" "$ART/record.txt"
value() { sed -n "s/^$1=//p" "$record" | tr -d '\r'; }

exe=$(win_path "$WORK/setup.exe")
[ "$(value sfxname)" = "$exe" ] || fail "sfxname is \"$(value sfxname)\", expected \"$exe\""
[[ "$(value sfxcmd)" == *setup.exe*" ignored-token" ]] || fail "sfxcmd is \"$(value sfxcmd)\""
folder=$(value folder)
[[ "${folder##*\\}" == MoqSFX* ]] || fail "the setup program ran in $folder, not in a temporary folder"
unix_folder=$("$WINE" winepath -u "$folder" 2>/dev/null | tr -d '\r')
[ -n "$unix_folder" ] && [ ! -e "$unix_folder" ] || fail "the temporary folder $folder was not removed"
