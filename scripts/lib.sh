# Shared by the scripts: where things are and how Wine runs here.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mshtml,mscoree="
JOBS="$(nproc 2>/dev/null || echo 2)"
WINE32=/usr/lib/wine/wine
WINE64=/usr/lib/wine/wine64

# How this machine runs 32-bit x86 code: "native", "emulated" (by
# qemu-i386 through binfmt_misc, about a minute per Wine program start) or
# "none" (some virtual machines cannot execute it at all).
x86_32bit_support() {
    if ! "$WINE32" --version >/dev/null 2>&1; then
        echo none
    elif [ "$(head -1 /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null)" = enabled ]; then
        echo emulated
    else
        echo native
    fi
}

# The Windows build whose programs Wine runs on this machine for the full
# suites: the shipped i686 build only where 32-bit code runs natively, the
# x86_64 build of the same sources everywhere else.
wine_preset() {
    if [ "$(x86_32bit_support)" = native ]; then echo win32; else echo win64; fi
}

# The private Wine prefix that the Windows builds share, made once.
wine_prefix() {
    export WINEPREFIX="$ROOT/build/wineprefix"
    "$ROOT/tests/e2e/wine/make_prefix.sh"
}

build_preset() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"
}
