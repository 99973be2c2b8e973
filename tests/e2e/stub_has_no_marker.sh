#!/usr/bin/env bash
# The installer finds its archive by searching its own module for the 7-byte
# archive marker and takes the first one it meets. The stub's own bytes must
# therefore never contain the marker, or the search would stop inside the
# program code instead of at the archive behind it.
set -euo pipefail
exe="$1"
if LC_ALL=C grep -qaP 'Moq!\x1a\x07\x00' "$exe"; then
    echo "the stub contains the archive marker at byte $(LC_ALL=C grep -obaP 'Moq!\x1a\x07\x00' "$exe" | head -1 | cut -d: -f1)"
    exit 1
fi
echo "no archive marker in $exe"
