/*
 * Checks each CRC-32 update path against a bit-at-a-time reference over many lengths, alignments
 * and piece sizes, and the one-shot Crc32Of against known check values. The paths take and return
 * the raw running register, since they are compared with BitwiseCrc, which inverts neither at the
 * start nor at the end. Crc32Of gives 0 for empty input and 0xCBF43926 for "123456789", so it
 * applies both inversions. Crc32Path runs each test once per Path value and skips the folded path
 * on processors without carry-less multiplication.
 */
#include "support/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/cpu_features.h"
#include "support/crc32_paths.h"

namespace {

// One bit at a time, straight from the definition: the reference that every
// path is held to.
uint32_t BitwiseCrc(uint32_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; i++) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  // A xorshift generator from a fixed nonzero seed gives the same bytes on each run; a zero state
  // would stay zero.
  uint32_t x = 0x9E3779B9u;
  for (uint8_t& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x >> 24);
  }
  return data;
}

enum class Path { Sliced, Folded, Chosen };

uint32_t Update(Path path, uint32_t crc, const uint8_t* data, size_t length) {
  switch (path) {
    case Path::Sliced: return UpdateCrc32Sliced(crc, data, length);
    case Path::Folded: return UpdateCrc32Folded(crc, data, length);
    // The public entry takes a 32-bit length; every length used here fits.
    case Path::Chosen: return UpdateCrc32(crc, data, uint32_t(length));
  }
  return 0;
}

class Crc32Path : public testing::TestWithParam<Path> {
protected:
  void SetUp() override {
    if (GetParam() == Path::Folded && !DetectedCpuFeatures().clmul)
      GTEST_SKIP() << "the processor lacks carry-less multiplication";
  }
};

std::string PathName(const testing::TestParamInfo<Path>& info) {
  switch (info.param) {
    case Path::Sliced: return "Sliced";
    case Path::Folded: return "Folded";
    case Path::Chosen: return "Chosen";
  }
  return "";
}

}  // namespace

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

// Every length around the 8-, 16- and 64-byte steps of the paths, at every
// alignment, from a running value that is not the usual start, then lengths
// that run through many folding steps and past 64 KiB.
TEST_P(Crc32Path, MatchesBitwiseReference) {
  // The 16 spare bytes let offsets up to 15 take lengths up to 300, and the long lengths still fit
  // at offset 5.
  const std::vector<uint8_t> data = Pattern(200000 + 16);
  for (size_t offset : {0, 1, 3, 7, 8, 13, 15}) {
    for (size_t length = 0; length <= 300; length++) {
      const uint8_t* p = data.data() + offset;
      ASSERT_EQ(Update(GetParam(), 0x12345678u, p, length), BitwiseCrc(0x12345678u, p, length))
          << "offset " << offset << ", length " << length;
    }
  }
  for (size_t length : {1023, 4096, 65535, 65536 + 77, 200000}) {
    for (size_t offset : {0, 5}) {
      const uint8_t* p = data.data() + offset;
      EXPECT_EQ(Update(GetParam(), 0xFFFFFFFFu, p, length), BitwiseCrc(0xFFFFFFFFu, p, length))
          << "offset " << offset << ", length " << length;
    }
  }
}

// Any cut gives the one-shot value: the running value carries everything.
TEST_P(Crc32Path, PiecesGiveTheWholeValue) {
  const std::vector<uint8_t> data = Pattern(70000);
  const uint32_t whole = BitwiseCrc(0xFFFFFFFFu, data.data(), data.size());
  for (size_t piece : {1, 7, 63, 64, 65, 1000, 4097, 65536}) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t pos = 0; pos < data.size(); pos += piece)
      crc = Update(GetParam(), crc, data.data() + pos, std::min(piece, data.size() - pos));
    EXPECT_EQ(crc, whole) << "piece " << piece;
  }
}

TEST_P(Crc32Path, ZeroLengthKeepsRunningValue) {
  // A non-null pointer with length 0 must leave the value untouched.
  EXPECT_EQ(Update(GetParam(), 0x12345678u, reinterpret_cast<const uint8_t*>("x"), 0), 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32Path, testing::Values(Path::Sliced, Path::Folded, Path::Chosen), PathName);
