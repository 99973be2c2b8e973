#!/usr/bin/env bash
# moq on archives that moq did not write. independent_writer.py (beside
# this script) writes them from its own reading of the format, sharing no
# code with moq's writer: stored entries with every name form, times,
# attributes and a comment; sets of volumes in both numberings with an
# entry cut across them, one with encrypted headers; encrypted entries
# under both key classes; encrypted headers behind program code; and,
# when a stream is given, a
# PPM stream from another writer, encrypted and cut across two volumes.
# Every archive must test and extract to exactly the files the writer
# describes (contents, names, times to 100 ns, read-only state).
#
#   moq_independent.sh MOQ [PPM_STREAM]
WRITER="$(dirname "$(realpath "$0")")/independent_writer.py"
PPM_STREAM="${2:+$(realpath -m "$2")}"
source "$(dirname "$0")/moq_common.sh"

# Archive times are local: an offset that is neither 0 nor whole hours.
export TZ='NPT-5:45'
PASSWORD=$(python3 "$WRITER" password)

# extract_case CASE FIRST_VOLUME [PPM_STREAM]: writes the archive files of
# CASE into arc/, tests and extracts them from FIRST_VOLUME into out/ and
# has the writer check what came out.
extract_case() {
    local case="$1" first="$2"
    shift 2
    rm -rf arc out
    mkdir arc
    python3 "$WRITER" write "$case" arc "$@" || fail "$case: the writer failed"
    # Warnings that leave the exit code alone (a packed part's CRC) must
    # not show either.
    run 0 t -q "-p$PASSWORD" "arc/$first"
    [ ! -s err.log ] || { cat err.log; fail "$case: moq t complained"; }
    run 0 x -q "-p$PASSWORD" -o out "arc/$first"
    [ ! -s err.log ] || { cat err.log; fail "$case: moq x complained"; }
    python3 "$WRITER" check "$case" out "$@" || fail "$case: the extracted files differ"
}

# listed CASE TEXTS...: each text shows in the last listing.
listed() {
    local case="$1"
    shift
    for text in "$@"; do
        grep -qF -- "$text" out.log || { cat out.log; fail "$case: the list does not show $text"; }
    done
}

extract_case plain plain.moq
run 0 l arc/plain.moq
listed plain 'docs/Mädchen.txt' 'данные/ОТЧЁТ Ωmega é.txt' 'naïve/emoji 🎉.txt' \
    'Title=Unabhängiger Test' 'Path=Démo' '10 files, 3 folders'

extract_case volumes vol.part1.moq
run 0 l arc/vol.part1.moq
[ "$(grep -c 'split.bin' out.log)" -eq 1 ] || { cat out.log; fail "volumes: split.bin not listed once"; }
listed volumes 'Volume: yes, 3 volumes'

extract_case old-volumes old.moq

extract_case encrypted enc.moq
rm -rf out
run 3 x -q -pwrong -o out arc/enc.moq
for name in v29-salt.bin 'folder\v36-salt.txt' v29-nosalt.bin; do
    grep -qF "CRC failed in the encrypted file $name (wrong password ?)" err.log ||
        { cat err.log; fail "encrypted: no wrong-password message for $name"; }
done
[ -z "$(find out -type f)" ] || fail "encrypted: files were left behind"

extract_case headers hp.exe
! grep -qaF inner.txt arc/hp.exe || fail "headers: a name is readable"
run 0 l "-p$PASSWORD" arc/hp.exe
listed headers 'SFX offset: 5000' 'dir/inner.txt' 'top secret.bin' 'Encrypted headers: yes'
rm -rf out
run 3 x -q -pwrong -o out arc/hp.exe
[ "$(cat err.log)" = "CRC failed in the encrypted file arc/hp.exe (wrong password ?)" ] ||
    { cat err.log; fail "headers: wrong password message"; }
[ -z "$(find out -type f 2>/dev/null)" ] || fail "headers: files were left behind"

if [ -f "$PPM_STREAM" ]; then
    extract_case ppm ppm.part1.moq "$PPM_STREAM"
else
    echo "ppm: no stream at '$PPM_STREAM', case left out"
fi
echo "moq independent: all passed"
