#!/usr/bin/env bash
# The stub is a GUI-subsystem program for the expected machine.
set -euo pipefail
exe="$1" format="$2"
headers=$("${OBJDUMP}" -p "$exe")
grep -q "file format $format" <<<"$headers" || { echo "not a $format module"; exit 1; }
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers" || { echo "not a GUI-subsystem program"; exit 1; }
echo "ok: $format, GUI subsystem"
