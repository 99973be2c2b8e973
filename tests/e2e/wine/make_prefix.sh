#!/usr/bin/env bash
# Makes the private Wine prefix named by WINEPREFIX, once. It is a 64-bit
# prefix with the 32-bit side installed as well, like a 64-bit Windows, so
# that both the shipped i686 stub and the x86_64 build run in it. Creating
# it takes about 20 seconds, minutes where 32-bit code is emulated; a lock
# keeps two test runs from making it at the same time.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix folder}"
ready="$WINEPREFIX/.ready"
[ -f "$ready" ] && exit 0

mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$ready" ] && exit 0

loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=/usr/lib/wine/wine
export WINEDEBUG=-all WINEDLLOVERRIDES="mshtml,mscoree="
echo "making the Wine prefix $WINEPREFIX"
timeout 1800 "$loader" wineboot -i >/dev/null 2>&1 || true
timeout 600 /usr/lib/wine/wineserver -w || true
[ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix"; exit 1; }
touch "$ready"
