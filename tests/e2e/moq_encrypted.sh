#!/usr/bin/env bash
# Password-protected archives through moq: round trips with -p and -hp,
# stored and packed, solid and not; the password from standard input; a
# wrong password (message, exit code 3, no file left behind); a missing one.
# The password must never show on standard output or standard error.
#
#   moq_encrypted.sh MOQ
source "$(dirname "$0")/moq_common.sh"

PASSWORD='Tr0ub4dor & 3 ünïcode'
mkdir -p src/sub
head -c 100000 /dev/urandom > src/random.bin
seq 1 30000 > src/sub/numbers.txt
printf 'x' > src/one-byte
: > src/empty

# Every run's output is searched for the password.
check_output() { ! grep -qF "$PASSWORD" out.log err.log || fail "moq $1: the password was shown"; }

for switches in "-m0 -p" "-m3 -p" "-m0 -s -p" "-m3 -s -p" "-m0 -hp" "-m3 -s -hp"; do
    set -- $switches
    last="${!#}"
    rm -rf arc.moq out
    run 0 a -q "${@:1:$#-1}" "$last$PASSWORD" arc.moq src
    run 0 t -q "-p$PASSWORD" arc.moq
    run 0 x -q "-p$PASSWORD" -o out arc.moq
    diff -r src out/src || fail "$switches: extracted files differ"
    # The names of -hp archives are encrypted too.
    if [ "$last" = -hp ]; then
        ! grep -qaF numbers.txt arc.moq || fail "$switches: a name is readable"
    else
        grep -qaF numbers.txt arc.moq || fail "$switches: names should be plain"
    fi
done

# From standard input when it is not a terminal, as a build script does.
# This archive serves the wrong-password checks below, so it leaves out the
# one-byte file: under one wrong key in 256 that byte decrypts to itself,
# and no CRC can tell.
rm -rf arc.moq out src/one-byte
printf '%s\n' "$PASSWORD" | "$MOQ" a -q -m3 -p arc.moq src >/dev/null 2>&1
printf '%s\n' "$PASSWORD" | "$MOQ" x -q -p -o out arc.moq >/dev/null 2>&1
diff -r src out/src || fail "stdin: extracted files differ"

# Wrong password: entries fail their CRC and are deleted.
rm -rf out
run 3 x -q -pwrong -o out arc.moq
grep -qF 'CRC failed in the encrypted file src\random.bin (wrong password ?)' err.log || fail "wrong: message"
# An empty file has no data to prove a password wrong; it is the only one.
[ "$(find out -type f)" = out/src/empty ] || fail "wrong: files were left behind"

# Wrong password for encrypted headers: the archive is named, nothing extracted.
rm -rf hp.moq out
run 0 a -q -m0 "-hp$PASSWORD" hp.moq src
run 3 x -q -pwrong -o out hp.moq
[ "$(cat err.log)" = "CRC failed in the encrypted file hp.moq (wrong password ?)" ] || {
    cat err.log; fail "wrong header password: message"; }
[ -z "$(find out -type f 2>/dev/null)" ] || fail "wrong header password: files were left behind"
run 3 l -pwrong hp.moq

# No password and no terminal to ask: nobody cancelled, and nothing can be
# opened; encrypted entries and encrypted headers alike.
rm -rf out
run 6 x -q -o out arc.moq </dev/null
grep -qF 'A password is needed for src' err.log || fail "no password: message"
run 6 l hp.moq </dev/null
grep -qF 'A password is needed for hp.moq' err.log || fail "no header password: message"
run 255 x -q -p -o out arc.moq </dev/null
[ "$(cat err.log)" = "moq: no password given" ] || fail "empty stdin: message"
echo "ok"
