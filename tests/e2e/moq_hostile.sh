#!/usr/bin/env bash
# Hostile archives through moq: one table of archives made by moq a and then
# crafted (links planted in the destination, fields patched with their
# header CRC repaired), each with the exit code it must give and the proof
# that nothing outside the destination changed.
#
#   moq_hostile.sh MOQ
source "$(dirname "$0")/moq_common.sh"

# Offset of the first occurrence of a text in a file.
offset_of() { grep -obUaF "$2" "$1" | head -1 | cut -d: -f1; }
# Writes bytes given as printf escapes at an offset.
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# Stores the header CRC of the block at an offset: the low 16 bits of the
# complemented CRC-32 of the header from its third byte on.
fix_crc() {
    local file="$1" at="$2" size crc=$((0xFFFFFFFF)) b i
    size=$(od -An -tu2 -j $((at + 5)) -N2 "$file" | tr -d ' ')
    for b in $(od -An -v -tu1 -j $((at + 2)) -N $((size - 2)) "$file"); do
        crc=$((crc ^ b))
        for i in 1 2 3 4 5 6 7 8; do crc=$(((crc >> 1) ^ (0xEDB88320 & -(crc & 1)))); done
    done
    crc=$((~crc & 0xFFFF))
    poke "$file" "$at" "$(printf '\\x%02x\\x%02x' $((crc & 255)) $((crc >> 8)))"
}
# A file header without 64-bit sizes starts 32 bytes before its name.
header_of() { echo $(( $(offset_of "$1" "$2") - 32 )); }

# The material: plain files, a folder named like the link planted later, a
# name with control characters.
mkdir src src/link
printf 'pwned\n' > src/link/pwn.txt
printf 'new victim\n' > src/victim
printf 'new keep\n' > src/keep.txt
printf 'sixteen bytes!!!' > src/long.txt
printf 'escape\n' > "src/a"$'\e'"[2Jb.txt"
(cd src && "$MOQ" a -q -m0 ../base.moq keep.txt link victim long.txt)
(cd src && "$MOQ" a -q -m0 ../control.moq "a"$'\e'"[2Jb.txt")

# Crafted archives.
cp base.moq crc.moq  # keep.txt and victim with their data damaged
poke crc.moq "$(offset_of crc.moq 'new keep')" 'X'
poke crc.moq "$(offset_of crc.moq 'new victim')" 'X'
cp base.moq size.moq  # long.txt declares 30000 bytes; its CRC matches its 16
at=$(header_of size.moq long.txt)
poke size.moq $((at + 11)) "$(le32 30000)"
fix_crc size.moq "$at"
cp base.moq unknown.moq  # the same with the unknown-size value: fine
poke unknown.moq $((at + 11)) "$(le32 0xFFFFFFFF)"
fix_crc unknown.moq "$at"
head -c $(( $(stat -c %s base.moq) - 7 )) base.moq > noend.moq  # no end block: fine

# Each case runs in a fresh folder: "out" is the destination, holding a link
# to the folder "outside" and a link to the file "outside/victim"; "out" also
# has keep.txt from before. After the run, "outside" must be as it was.
setup() {
    rm -rf case && mkdir -p case/outside case/out && cd case
    printf 'precious\n' > outside/victim
    printf 'old keep\n' > out/keep.txt
    ln -s ../outside out/link
    ln -s ../outside/victim out/victim
    before=$(find outside -printf '%p %s %T@\n' | sort; cat outside/victim)
}
outside_unchanged() {
    [ "$before" = "$(find outside -printf '%p %s %T@\n' | sort; cat outside/victim)" ]
}

# name | exit code | moq arguments (run inside the case folder) | check after
cases=(
    "links kept (-n)|9|x -q -n ../base.moq -o out|[ -L out/link ] && [ -L out/victim ] && [ \"\$(cat out/keep.txt)\" = 'old keep' ]"
    "links replaced (-y)|0|x -q -y ../base.moq -o out|[ ! -L out/victim ] && [ \"\$(cat out/victim)\" = 'new victim' ] && [ ! -L out/link ] && [ -f out/link/pwn.txt ]"
    "damaged entries keep old files|3|x -q -y ../crc.moq -o out|[ \"\$(cat out/keep.txt)\" = 'old keep' ] && [ -L out/victim ]"
    "size mismatch (x)|3|x -q -y ../size.moq -o out|[ ! -e out/long.txt ]"
    "size mismatch (t)|3|t -q ../size.moq|true"
    "unknown size|0|x -q -y ../unknown.moq -o out|[ \"\$(cat out/long.txt)\" = 'sixteen bytes!!!' ]"
    "no end block|0|x -q -y ../noend.moq -o out|[ -f out/long.txt ]"
    "control characters|9|x -q -y ../control.moq -o out|[ -f 'out/a_[2Jb.txt' ] && ! ls out | grep -q \$'\\e'"
    "listing|0|l ../control.moq|! grep -q \$'\\e' stdout.log && grep -qF 'a\\x1b[2Jb.txt' stdout.log"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name code args after <<< "$row"
    (
        setup
        set +e
        # shellcheck disable=SC2086
        "$MOQ" $args > stdout.log 2> stderr.log
        rc=$?
        set -e
        [ $rc -eq "$code" ] || { cat stdout.log stderr.log; fail "$name: exit code $rc, expected $code"; }
        outside_unchanged || fail "$name: something outside the destination changed"
        [ -z "$(find out -name '__moq_*')" ] || fail "$name: a temporary file was left behind"
        eval "$after" || { cat stdout.log stderr.log; ls -la out; fail "$name: wrong result in the destination"; }
    )
done

# moq a replaces an existing archive only with a complete one.
cp base.moq old.moq
set +e
(cd src && "$MOQ" a -q -m0 ../old.moq keep.txt missing.txt) 2>/dev/null
rc=$?
set -e
[ $rc -eq 1 ] || fail "moq a with a missing file: exit code $rc, expected 1"
cmp -s base.moq old.moq || fail "moq a with a missing file replaced the old archive"
[ -z "$(find . -maxdepth 1 -name '__moq_*')" ] || fail "moq a left its temporary archive behind"
(cd src && "$MOQ" a -q -m0 ../old.moq keep.txt)
"$MOQ" t -q old.moq || fail "moq a did not replace the archive when complete"

echo "hostile archives passed"
