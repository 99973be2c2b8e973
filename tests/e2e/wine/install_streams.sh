#!/usr/bin/env bash
# Named streams through the installer: files packed with moq a -os carry
# their "user." extended attributes as streams, which a silent install
# writes as the installed files' alternate data streams. A stream whose
# name climbs out of the folder ("..\..\evil") lands on its own file all
# the same, and the file's time and read-only state are as packed. The
# streams are read back through Wine's own file calls (cmd's "type").
source "$(dirname "$0")/harness.sh"
e2e_begin install_streams

make_payload "$WORK/payload"
attrs_ok=$(python3 - "$WORK/payload/app" <<'PY' || true
import os, sys
app = sys.argv[1]
try:
    os.chmod(app + "/locked.txt", 0o644)
    os.setxattr(app + "/locked.txt", "user.note", b"kept beside the data")
    os.setxattr(app + "/locked.txt", "user...\\..\\evil", b"must stay on locked.txt")
    os.setxattr(app + "/readme.txt", "user.Zone.Identifier", b"[ZoneTransfer]\r\nZoneId=3\r\n")
    os.chmod(app + "/locked.txt", 0o444)
    print("yes")
except OSError:
    pass
PY
)
if [ "$attrs_ok" != yes ]; then
    echo "install_streams: no user extended attributes on this file system; skipped"
    exit 0
fi
touch -d '2021-06-15 10:20:30.1234567' "$WORK/payload/app/locked.txt" "$WORK/payload/app/readme.txt"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -os -- app

run_installer "$WORK/setup.exe" -s "-d$(win_path "$WORK/dest")"
wait_installer 60
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"

# stream FILE NAME: the stream's contents as a Windows program reads them.
stream() {
    "$WINE" cmd /c type "$(win_path "$WORK/dest/app/$1"):$2" 2>>"$ART/wine.log"
}
[ "$(stream locked.txt note)" = "kept beside the data" ] || fail "locked.txt:note not readable"
[ "$(stream locked.txt evil)" = "must stay on locked.txt" ] || fail "the hostile stream is not on locked.txt"
[ "$(stream readme.txt Zone.Identifier | tr -d '\r')" = "$(printf '[ZoneTransfer]\nZoneId=3')" ] ||
    fail "readme.txt:Zone.Identifier not readable"
# Nothing named evil anywhere: not beside the files, not above them.
[ -z "$(find "$WORK" -name 'evil*' -print -quit)" ] || fail "a file named evil was created"
# Wine keeps a stream as a file "name:stream" beside its file; apart from
# those the tree is what was packed, times and read-only state included.
find "$WORK/dest" -name '*:*' -delete
expect_tree "$WORK/expected" "$WORK/dest"
