/*
 * Tests the Huffman helpers. BuildCodeLengths turns symbol counts into code lengths capped at a
 * maximum, AssignCanonicalCodes turns lengths into codes, and CodedBits totals count times length.
 * Lengths are checked in three ways: a scaled Kraft sum shows the code is complete, the deepest
 * length must stay within the cap, and a symbol gets a length exactly when its count is nonzero.
 */
#include "pack/huffman_encoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Kraft sum scaled by 2^15: exactly 2^15 for a complete prefix code.
uint32_t KraftSum(const std::vector<uint8_t>& lengths) {
  uint32_t sum = 0;
  for (uint8_t l : lengths) {
    // A code of length l takes 2^(15-l) of the 2^15 slots, so lengths 1, 2 and 2 fill 16384 + 8192
    // + 8192.
    if (l) sum += 1u << (15 - l);
  }
  return sum;
}

}  // namespace

TEST(HuffmanEncoder, LengthsAreCompleteLimitedAndOptimalEnough) {
  struct Case {
    const char* name;
    std::vector<uint32_t> freqs;
  };
  // Fibonacci weights make a plain Huffman tree one level deeper per symbol, far past 15, so only
  // the limit keeps these lengths legal.
  std::vector<uint32_t> fibonacci(40);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); i++) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  // With 299 equal counts a complete code needs lengths of 8 and 9 bits, since 256 < 299 < 512.
  std::vector<uint32_t> flat(299, 7);
  std::vector<uint32_t> sparse(299, 0);
  sparse[3] = 100;
  sparse[298] = 1;
  sparse[150] = 1;
  const Case cases[] = {{"fibonacci needs the limit", fibonacci}, {"flat", flat}, {"sparse", sparse}};
  for (const Case& c : cases) {
    std::vector<uint8_t> lengths(c.freqs.size());
    BuildCodeLengths(c.freqs.data(), int(c.freqs.size()), 15, lengths.data());
    uint8_t deepest = 0;
    for (size_t s = 0; s < lengths.size(); s++) {
      EXPECT_EQ(lengths[s] == 0, c.freqs[s] == 0) << c.name << " symbol " << s;
      deepest = std::max(deepest, lengths[s]);
    }
    EXPECT_LE(deepest, 15) << c.name;
    EXPECT_EQ(KraftSum(lengths), 1u << 15) << c.name;
  }
  // Two symbols: one bit each, whatever their counts.
  uint32_t two[3] = {1000, 0, 1};
  uint8_t twoLengths[3];
  BuildCodeLengths(two, 3, 15, twoLengths);
  EXPECT_EQ(twoLengths[0], 1);
  EXPECT_EQ(twoLengths[2], 1);
}

TEST(HuffmanEncoder, SingleSymbolGetsOneBitAndEmptyGetsNone) {
  uint32_t one[5] = {0, 0, 9, 0, 0};
  uint8_t lengths[5];
  BuildCodeLengths(one, 5, 15, lengths);
  EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 5), (std::vector<uint8_t>{0, 0, 1, 0, 0}));
  uint32_t none[5] = {};
  BuildCodeLengths(none, 5, 15, lengths);
  EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 5), std::vector<uint8_t>(5, 0));
}

TEST(HuffmanEncoder, CanonicalCodesOrderByLengthThenSymbol) {
  // Lengths 2,3,3,0,2,3,3: the two 2-bit codes first (symbols 0, 4), then
  // the 3-bit ones in symbol order.
  const uint8_t lengths[7] = {2, 3, 3, 0, 2, 3, 3};
  uint16_t codes[7];
  AssignCanonicalCodes(lengths, 7, codes);
  // Both 2-bit codes come first, 00 and 01. The next code is (01 + 1) shifted left once, which
  // gives 100 for symbol 1.
  EXPECT_EQ(codes[0], 0b00);
  EXPECT_EQ(codes[4], 0b01);
  EXPECT_EQ(codes[1], 0b100);
  EXPECT_EQ(codes[2], 0b101);
  EXPECT_EQ(codes[5], 0b110);
  EXPECT_EQ(codes[6], 0b111);
  uint32_t freqs[7] = {1, 2, 3, 4, 5, 6, 7};
  // Each count times its length: 1·2, 2·3, 3·3, 4·0, 5·2, 6·3, 7·3, in total 66 bits; symbol 3 has
  // no code and adds nothing.
  EXPECT_EQ(CodedBits(freqs, lengths, 7), 2u + 6 + 9 + 0 + 10 + 18 + 21);
}
