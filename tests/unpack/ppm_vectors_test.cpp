// PPM streams that another writer of the format made (tests/data/ppm): the
// decoder must give their exact bytes, and restart its model where the
// writer's did. Round trips cannot show this: moq's encoder drives the
// decoder's own model, so a misreading of the model is made twice alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/crc32.h"
#include "testlib/memory_io.h"
#include "unpack/lz_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadVector(const std::string& name) {
  std::ifstream in(std::string(MOQ_TEST_DATA) + "/ppm/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Decode(const Bytes& packed, int64_t size, uint32_t& restarts) {
  MemoryIo io(packed);
  LzDecoder decoder(io);
  decoder.targetSize = size;
  decoder.DecodeEntry(29, false);
  restarts = decoder.PpmRestarts();
  return io.output;
}

struct Vector {
  const char* name;
  uint32_t size;
  uint32_t crc;
  uint32_t restarts;
};

// Sizes, CRC-32s and restart counts as the writer reported them.
constexpr Vector Vectors[] = {
    {.name = "ppm_o2_256sym", .size = 3512, .crc = 0xE13C2C96, .restarts = 0},
    {.name = "ppm_o4_text", .size = 20000, .crc = 0x10D2ACC7, .restarts = 0},
    {.name = "ppm_o6_esc_0x41", .size = 15007, .crc = 0xC344755C, .restarts = 0},
    {.name = "ppm_o8_matches", .size = 35628, .crc = 0x23B1B245, .restarts = 0},
    {.name = "ppm_o16_restart", .size = 300000, .crc = 0xC145ED15, .restarts = 7},
    {.name = "ppm_o64_esc_0x00", .size = 13068, .crc = 0xAA1813AE, .restarts = 0},
    {.name = "ppm_o2_random", .size = 150000, .crc = 0xB5C239E6, .restarts = 3},
    {.name = "ppm_o3_skewed", .size = 60000, .crc = 0x2B4E7A28, .restarts = 0},
    {.name = "ppm_o22_mem4", .size = 40000, .crc = 0x4F5D1F32, .restarts = 0},
};

}  // namespace

TEST(PpmVectors, DecodeExactlyWithTheWritersRestarts) {
  for (const Vector& v : Vectors) {
    SCOPED_TRACE(v.name);
    uint32_t restarts = 0;
    const Bytes out = Decode(ReadVector(std::string(v.name) + ".bin"), v.size, restarts);
    ASSERT_EQ(out.size(), v.size);
    EXPECT_EQ(Crc32Of(out.data(), static_cast<uint32_t>(out.size())), v.crc);
    EXPECT_EQ(restarts, v.restarts);
  }
}

// After a first-try hit, an escape out of a context of several states is no
// longer a hit: the one-state context that comes next picks its probability
// by that. This order-2 stream of 40 bytes meets the sequence early: a
// model that kept the hit across the escape decodes its 16th byte wrong,
// and all after it. (Written by moq's encoder once the model had been
// checked against the streams above.)
TEST(PpmVectors, EscapeAfterAFirstTryHitIsNoHit) {
  const Bytes packed = {0xA1, 0x00, 0x62, 0x03, 0x62, 0x61, 0x1C, 0x4A, 0x05, 0x96, 0x36, 0xE2,
                        0x64, 0x84, 0x33, 0x99, 0xAC, 0x66, 0xEA, 0xC5, 0xB6, 0x1B, 0xA2, 0x00};
  const std::string text = "bcbbcacbbbcbbababbbbcccaacccbaacaacbaaba";
  uint32_t restarts = 0;
  const Bytes out = Decode(packed, static_cast<int64_t>(text.size()), restarts);
  EXPECT_EQ(std::string(out.begin(), out.end()), text);
}
