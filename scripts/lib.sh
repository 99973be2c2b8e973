# Shared by the scripts: where things are and how Wine runs here.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mshtml=;mscoree="
JOBS="$(nproc 2>/dev/null || echo 2)"
WINE32=/usr/lib/wine/wine
WINE64=/usr/lib/wine/wine64

# Some virtual machines cannot execute 32-bit code at all; there Wine runs
# the x86_64 build of the same programs instead of the shipped i686 one.
can_run_32bit() {
    "$WINE32" --version >/dev/null 2>&1
}

# The Windows build whose programs Wine runs on this machine.
wine_preset() {
    if can_run_32bit; then echo win32; else echo win64; fi
}

# A private Wine prefix inside the build folder, made once (about 20 seconds).
wine_prefix() {
    local preset="$1"
    export WINEPREFIX="$ROOT/build/$preset/wineprefix"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        local loader="$WINE64"
        [ "$preset" = win32 ] && loader="$WINE32"
        "$loader" wineboot -i >/dev/null 2>&1 || true
        "${loader%/*}/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    fi
}

build_preset() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"
}
