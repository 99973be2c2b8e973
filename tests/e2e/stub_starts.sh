#!/usr/bin/env bash
# The stub starts under Wine and ends with exit code 0.
set -euo pipefail
"$WINE" "$STUB"
