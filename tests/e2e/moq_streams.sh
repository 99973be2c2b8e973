#!/usr/bin/env bash
# Extended attributes through moq: "user." attributes stored with -os come
# back on extraction, on files and folders, plain and encrypted (where the
# attribute's text must not be readable in the archive); without -os none
# is stored. Skips (exit 77) where the file system keeps no user attributes.
#
#   moq_streams.sh MOQ
source "$(dirname "$0")/moq_common.sh"

mkdir -p src/dir
printf 'data' > src/a.txt
printf 'more' > src/dir/b.txt
# attrs ROOT: every user attribute under ROOT, one line each.
attrs() {
    python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
for folder, dirs, files in sorted(os.walk(root)):
    dirs.sort()
    for name in [folder] + [os.path.join(folder, f) for f in sorted(files)]:
        for key in sorted(os.listxattr(name)):
            print(os.path.relpath(name, root), key, os.getxattr(name, key))
PY
}
python3 - <<'PY' || { echo "no user extended attributes here: skipped"; exit 77; }
import os
os.setxattr("src/a.txt", "user.secret-stream", b"SECRET-STREAM-TEXT")
os.setxattr("src/a.txt", "user.empty", b"")
os.setxattr("src/dir", "user.on-a-folder", b"folder stream")
os.setxattr("src/dir/b.txt", "user.x", bytes(range(256)) * 10)
PY
expected=$(attrs src)

for switches in "-m0" "-m3 -s" "-m3 -ppw" "-m0 -hppw"; do
    rm -rf out arc.moq
    "$MOQ" a -q -os $switches arc.moq src || fail "$switches: moq a"
    if [[ "$switches" == *pw* ]]; then
        ! grep -qa SECRET-STREAM-TEXT arc.moq || fail "$switches: the stream is stored in the clear"
    fi
    "$MOQ" t -q -ppw arc.moq || fail "$switches: moq t"
    "$MOQ" x -q -ppw -o out arc.moq || fail "$switches: moq x"
    [ "$(attrs out/src)" = "$expected" ] || { attrs out/src; fail "$switches: attributes differ"; }
done

rm -rf out arc.moq
"$MOQ" a -q arc.moq src
"$MOQ" x -q -o out arc.moq
[ -z "$(attrs out/src)" ] || fail "without -os: attributes were stored"
echo "moq streams: all passed"
