#!/usr/bin/env bash
# An installer code-signed after it was made (with a throw-away certificate)
# still installs, and the signature over the stub and the archive behind it
# verifies.
source "$(dirname "$0")/harness.sh"
e2e_begin install_signed

make_payload "$WORK/payload"
make_installer "$WORK/setup.exe" "" "$WORK/payload" -m3 -- app
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Installer test signer" \
    -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1 || fail "openssl made no certificate"
osslsigncode sign -certs "$WORK/cert.pem" -key "$WORK/key.pem" -n "Installer test" -h sha256 \
    -in "$WORK/setup.exe" -out "$WORK/signed.exe" >"$ART/sign.log" 2>&1 || fail "osslsigncode could not sign"
osslsigncode verify -CAfile "$WORK/cert.pem" -in "$WORK/signed.exe" >"$ART/verify.log" 2>&1 ||
    fail "osslsigncode does not accept the signature (see verify.log)"

run_installer "$WORK/signed.exe" -s "-d$(win_path "$WORK/dest")"
wait_installer 60
expect_exit 0
mkdir -p "$WORK/expected" && cp -a "$WORK/payload/app" "$WORK/expected/"
expect_tree "$WORK/expected" "$WORK/dest"
