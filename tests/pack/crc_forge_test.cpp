/*
 * Checks ForgeCrc32, which rewrites a span of free bytes so that the whole buffer's CRC-32, as
 * Crc32Of computes it, equals a chosen value. Each test fills buffers from a fixed seed, forges,
 * and recomputes the CRC separately. It also checks that bytes outside the span are kept, that the
 * last flag also zeroes the XOR of all bytes, and that impossible requests return false with the
 * buffer unchanged.
 */
#include "pack/crc_forge.h"

#include "support/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(CrcForge, ReachesAnyCrcWithFourFreeBytes) {
  std::mt19937 random(7);
  for (uint32_t length : {4u, 5u, 53u, 216u}) {
    for (uint32_t offset : {0u, length / 2, length - 4}) {
      // For length 4 the offsets are 0, 2 and 0; offset 2 would run to byte 6 and is skipped.
      if (offset + 4 > length) continue;
      std::vector<uint8_t> data(length);
      for (uint8_t& b : data) b = uint8_t(random());
      std::vector<uint8_t> before = data;
      uint32_t target = random();
      ASSERT_TRUE(ForgeCrc32(data.data(), length, offset, 4, target, false));
      EXPECT_EQ(Crc32Of(data.data(), length), target);
      for (uint32_t i = 0; i < length; i++) {
        if (i >= offset && i < offset + 4) continue;
        EXPECT_EQ(data[i], before[i]) << i;
      }
    }
  }
}

TEST(CrcForge, CanAlsoZeroTheXorOfAllBytes) {
  std::mt19937 random(11);
  for (uint32_t length : {29u, 40u, 57u, 120u, 149u}) {
    std::vector<uint8_t> data(length);
    for (uint8_t& b : data) b = uint8_t(random());
    uint32_t target = random();
    // Six free bytes give 48 bits against 40 constraints: 32 for the CRC and 8 for the XOR.
    ASSERT_TRUE(ForgeCrc32(data.data(), length, length - 6, 6, target, true)) << length;
    EXPECT_EQ(Crc32Of(data.data(), length), target);
    uint8_t x = 0;
    for (uint8_t b : data) x ^= b;
    EXPECT_EQ(x, 0);
  }
}

TEST(CrcForge, RefusesImpossibleRequests) {
  std::vector<uint8_t> data(16, 0x33);
  std::vector<uint8_t> before = data;
  EXPECT_FALSE(ForgeCrc32(data.data(), 16, 14, 4, 0x12345678, false));  // past the end
  EXPECT_FALSE(ForgeCrc32(data.data(), 16, 0, 9, 0x12345678, false));   // too many free bytes
  // Two bytes give 16 free bits, too few to set all 32 CRC bits.
  EXPECT_FALSE(ForgeCrc32(data.data(), 16, 0, 2, 0x12345678, false));   // 16 bits cannot do
  EXPECT_EQ(data, before);
}

}  // namespace
