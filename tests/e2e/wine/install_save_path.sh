#!/usr/bin/env bash
# "SavePath": the destination that "Path" gave is remembered in the
# registry under a value named after that default, and a later run of the
# same installer takes the remembered destination instead.
source "$(dirname "$0")/harness.sh"
e2e_begin install_save_path

make_payload "$WORK/payload"
default=$(win_path "$WORK/default")
write_script "$WORK/script.txt" "Path=$default" "SavePath"
make_installer "$WORK/setup.exe" "$WORK/script.txt" "$WORK/payload" -- app

key='HKCU\Software\Pelkon SFX'
name=$(tr ':\\/' '%%%' <<<"$default")
forget() { "$WINE" reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true; }
forget
CLEANUP+=(forget)

run_installer "$WORK/setup.exe" -s
wait_installer 60
expect_exit 0
[ -f "$WORK/default/app/readme.txt" ] || fail "nothing installed at the script's path"
"$WINE" reg query "$key" /v "$name" >"$ART/reg.txt" 2>&1 || fail "no value $name under $key"
grep -qF "REG_SZ    $default" "$ART/reg.txt" || fail "the saved destination reads: $(cat "$ART/reg.txt")"

# Another destination saved for the same default: the next run goes there.
moved=$(win_path "$WORK/moved")
"$WINE" reg add "$key" /v "$name" /d "$moved" /f >/dev/null 2>&1 || fail "reg add failed"
run_installer "$WORK/setup.exe" -s
wait_installer 60
expect_exit 0
[ -f "$WORK/moved/app/readme.txt" ] || fail "the saved destination was not used"
