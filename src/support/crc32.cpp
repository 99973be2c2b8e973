// Table-driven CRC-32. One 256-entry table only: the update runs over every
// extracted byte, and a single table stays in the first-level cache of the
// small machines the stub runs on.
#include "support/crc32.h"

#include <cstddef>

uint32_t Crc32Table[256];

void BuildCrc32Table() {
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int step = 0; step < 8; step++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    Crc32Table[n] = c;
  }
}

static inline uint32_t ByteStep(uint32_t c, uint8_t byte) {
  return Crc32Table[(c ^ byte) & 0xFF] ^ (c >> 8);
}

static inline uint32_t WordStep(uint32_t c, const uint8_t* p) {
  c ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  for (int i = 0; i < 4; i++) c = Crc32Table[c & 0xFF] ^ (c >> 8);
  return c;
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, uint32_t length) {
  // Entry 1 of a built table is 0x77073096, so zero means "not built yet".
  if (Crc32Table[1] == 0) BuildCrc32Table();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Single bytes up to an 8-byte boundary, then two words per pass, then the tail.
  while (length > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    crc = ByteStep(crc, *p++);
    length--;
  }
  for (; length >= 8; length -= 8, p += 8) {
    crc = WordStep(crc, p);
    crc = WordStep(crc, p + 4);
  }
  while (length-- > 0) crc = ByteStep(crc, *p++);
  return crc;
}
