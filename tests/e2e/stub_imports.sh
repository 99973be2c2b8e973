#!/usr/bin/env bash
# The stub must run on a bare Windows: it may import Windows system DLLs only,
# and of those only the ones Windows always maps from its own folder (its
# known DLLs), so that no DLL planted beside the installer can be loaded in
# their place. It imports just the basic five that every run needs: the
# shell, COM, the common dialogs, common controls and rich edit are loaded
# from the system folder when something first needs them, since loading
# them costs a small silent install more than its work. Lists every DLL in
# the PE import table and fails on anything else.
set -euo pipefail
exe="$1"
allowed='^(kernel32|user32|gdi32|advapi32|msvcrt)\.dll$'

dlls=$("${OBJDUMP:-i686-w64-mingw32-objdump}" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "no import table found in $exe"; exit 1; }
bad=0
for dll in $dlls; do
    if [[ "$dll" =~ $allowed ]]; then
        echo "ok   $dll"
    else
        echo "BAD  $dll (not a Windows system DLL)"
        bad=1
    fi
done
exit $bad
