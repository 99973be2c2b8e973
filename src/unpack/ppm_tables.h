// Constant tables of the PPM model's statistics (see ppm_model.h). Their
// values are part of the stream format.
#pragma once

#include <cstdint>

namespace ppm_tables {

inline constexpr uint16_t BinaryInitValues[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
inline constexpr uint8_t InitialEscapeValues[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

struct LookupTables {
  uint8_t binaryColumnForCount[256];
  uint8_t estimatorRowForCount[256];
  uint8_t highBitFlag[256];
};

constexpr LookupTables MakeTables() {
  LookupTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    t.binaryColumnForCount[i] = static_cast<uint8_t>(i == 0 ? 0 : i == 1 ? 2 : i <= 10 ? 4 : 6);
    t.highBitFlag[i] = static_cast<uint8_t>(i < 0x40 ? 0 : 8);
    t.estimatorRowForCount[i] = static_cast<uint8_t>(i < 3 ? i : 0);
  }
  // From count 3 on, row r serves r - 2 counts: 3 once, 4 twice, ...
  for (uint32_t i = 3, row = 3, served = 0; i < 256; ++i) {
    t.estimatorRowForCount[i] = static_cast<uint8_t>(row);
    if (++served == row - 2) {
      ++row;
      served = 0;
    }
  }
  return t;
}

inline constexpr LookupTables Tables = MakeTables();
static_assert(Tables.estimatorRowForCount[2] == 2 && Tables.estimatorRowForCount[3] == 3);
static_assert(Tables.estimatorRowForCount[5] == 4 && Tables.estimatorRowForCount[6] == 5);
static_assert(Tables.estimatorRowForCount[255] == 24);
static_assert(Tables.binaryColumnForCount[10] == 4 && Tables.binaryColumnForCount[11] == 6);

}  // namespace ppm_tables
