#!/usr/bin/env bash
# Archives that another writer of the format made (tests/data): moq tests,
# lists and extracts each, and the file it writes has the writer's size and
# CRC-32. The PPM archives hold the streams of tests/data/ppm/*.bin.
#
#   moq_vectors.sh MOQ DATA_FOLDER
data=$(realpath "$2")
source "$(dirname "$0")/moq_common.sh"

# name size crc32
while read -r name size crc; do
    archive="$data/ppm/$name.moq"
    run 0 t "$archive"
    run 0 x "$archive" -o "out_$name"
    file="out_$name/$name.dat"
    [ -f "$file" ] || fail "$name: nothing extracted"
    got_size=$(stat -c %s "$file")
    [ "$got_size" -eq "$size" ] || fail "$name: $got_size bytes, expected $size"
    got_crc=$(python3 -c 'import sys, zlib; print(format(zlib.crc32(open(sys.argv[1], "rb").read()), "08x"))' "$file")
    [ "$got_crc" = "$crc" ] || fail "$name: CRC-32 $got_crc, expected $crc"
done <<'LIST'
ppm_o2_256sym 3512 e13c2c96
ppm_o4_text 20000 10d2acc7
ppm_o6_esc_0x41 15007 c344755c
ppm_o8_matches 35628 23b1b245
ppm_o16_restart 300000 c145ed15
ppm_o64_esc_0x00 13068 aa1813ae
ppm_o2_random 150000 b5c239e6
ppm_o3_skewed 60000 2b4e7a28
ppm_o22_mem4 40000 4f5d1f32
LIST
echo "moq_vectors: ok"
