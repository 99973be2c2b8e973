#!/usr/bin/env bash
# "TempMode" with "Setup": the installer extracts into a new temporary
# folder by itself, runs the setup program there (a helper that records
# what it was given) and waits for it, and removes the folder when it ends.
# The setup program sees the installer's command line in "sfxcmd" and the
# installer's own path in "sfxname".
# Asked first with a question and refused, it installs and runs nothing.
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

# With a question, refused: nothing is extracted, the setup program does
# not run, and the refusal is a cancel (exit code 255).
rm -f "$record"
write_script "$WORK/asking.txt" \
    "TempMode=Install the recorder now?@Recorder setup" \
    "Setup=setup_recorder.exe \"$(win_path "$record")\""
make_installer "$WORK/asking.exe" "$WORK/asking.txt" "$WORK/payload" -- setup_recorder.exe
run_installer "$WORK/asking.exe"
wait_window "Recorder setup" 60 >/dev/null
controls "Recorder setup" | grep -qF "Install the recorder now?" || fail "the question is not shown"
answer "Recorder setup" 7 question
wait_installer 30
expect_exit 255
[ ! -e "$record" ] || fail "the setup program ran although the question was refused"
