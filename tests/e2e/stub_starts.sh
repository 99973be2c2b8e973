#!/usr/bin/env bash
# The stub starts under Wine and ends with exit code 0.
source "$(dirname "$0")/wine/harness.sh"
e2e_begin stub_starts

run_installer "$STUB"
wait_installer 60
screenshot end
expect_exit 0
