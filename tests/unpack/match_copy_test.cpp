#include "unpack/match_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Every distance from 0 (no change) through the pattern periods and the
// chunk sizes, every length up to the longest match: the result equals the
// byte-by-byte copy, and the bytes past the end, the oldest of the window
// that a later match may still reach, stay untouched.
TEST(MatchCopy, EqualsTheByteByByteCopyAndWritesNothingPastTheEnd) {
  constexpr uint32_t Before = 64;
  constexpr uint32_t MaxLength = 300;
  constexpr uint32_t Guard = 32;
  std::vector<uint8_t> start(Before + MaxLength + Guard);
  for (size_t i = 0; i < start.size(); ++i) {
    start[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  for (uint32_t distance = 0; distance <= Before; ++distance) {
    for (uint32_t length = 0; length <= MaxLength; ++length) {
      std::vector<uint8_t> expected = start;
      for (uint32_t i = 0; i < length; ++i) {
        expected[Before + i] = expected[Before + i - distance];
      }
      std::vector<uint8_t> actual = start;
      CopyMatchBytes(actual.data() + Before, length, distance);
      ASSERT_EQ(actual, expected) << "distance " << distance << " length " << length;
    }
  }
}
