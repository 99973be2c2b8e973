#include "support/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Nothing in this test program builds the table explicitly before this test.
TEST(Crc32, FirstUpdateBuildsTable) {
  EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
}

TEST(Crc32, KnownValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32Of(c.text, uint32_t(strlen(c.text))), c.crc) << c.text;
}

TEST(Crc32, ZeroLengthKeepsRunningValue) {
  EXPECT_EQ(UpdateCrc32(0x12345678u, "x", 0), 0x12345678u);
}

TEST(Crc32, PiecesAndAlignmentDoNotMatter) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 131 + (i >> 3));
  const uint32_t whole = UpdateCrc32(0xFFFFFFFFu, data.data(), uint32_t(data.size()));

  for (uint32_t piece : {1u, 3u, 7u, 8u, 13u, 64u, 999u}) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t pos = 0; pos < data.size(); pos += piece) {
      uint32_t n = std::min<uint32_t>(piece, uint32_t(data.size()) - pos);
      crc = UpdateCrc32(crc, data.data() + pos, n);
    }
    EXPECT_EQ(crc, whole) << "piece " << piece;
  }
  std::vector<uint8_t> shifted(data.size() + 8);
  for (uint32_t offset = 1; offset < 8; offset++) {
    memcpy(shifted.data() + offset, data.data(), data.size());
    EXPECT_EQ(UpdateCrc32(0xFFFFFFFFu, shifted.data() + offset, uint32_t(data.size())), whole);
  }
}
