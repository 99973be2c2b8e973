// Slicing by eight: table k maps a byte to its CRC after k more zero bytes,
// so eight bytes fold into the running value with eight independent lookups
// instead of a chain of eight. The 8 KB of tables are computed by the
// compiler, so no first call has to build them.
#include "support/crc32.h"

#include "support/byte_order.h"
#include "support/cpu_features.h"
#include "support/crc32_paths.h"

namespace {

struct SlicingTables {
  uint32_t t[8][256];
};

constexpr SlicingTables MakeSlicingTables() {
  SlicingTables tables{};
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; bit++) c = (c & 1) ? (c >> 1) ^ Crc32Polynomial : c >> 1;
    tables.t[0][n] = c;
  }
  for (int k = 1; k < 8; k++)
    for (uint32_t n = 0; n < 256; n++) {
      const uint32_t previous = tables.t[k - 1][n];
      tables.t[k][n] = (previous >> 8) ^ tables.t[0][previous & 0xFF];
    }
  return tables;
}

constexpr SlicingTables Tables = MakeSlicingTables();
static_assert(Tables.t[0][1] == 0x77073096u && Tables.t[0][255] == 0x2D02EF8Du);

// Below this the folding path's set-up costs more than it saves.
constexpr uint32_t MinFoldedLength = 64;

}  // namespace

uint32_t UpdateCrc32Sliced(uint32_t crc, const uint8_t* data, size_t length) {
  const auto& t = Tables.t;
  for (; length >= 8; length -= 8, data += 8) {
    const uint32_t low = LoadLittle32(data) ^ crc;
    const uint32_t high = LoadLittle32(data + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; length > 0; length--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, uint32_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (length >= MinFoldedLength && DetectedCpuFeatures().clmul) return UpdateCrc32Folded(crc, bytes, length);
  return UpdateCrc32Sliced(crc, bytes, length);
}
