#include "unpack/huffman_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// The decode procedure exactly as the format defines it: limits per length
// and a fixed four-comparison decision, no lookup table.
struct ReferenceTable {
  uint32_t count = 0;
  uint32_t limit[16] = {};
  uint32_t first[16] = {};
  std::vector<uint32_t> symbols;

  explicit ReferenceTable(const std::vector<uint8_t>& lengths) {
    count = static_cast<uint32_t>(lengths.size());
    uint32_t perLength[16] = {};
    for (uint8_t l : lengths) ++perLength[l & 15];
    perLength[0] = 0;
    uint32_t n = 0;
    for (int l = 1; l < 16; ++l) {
      n = 2 * (n + perLength[l]);
      limit[l] = std::min<uint32_t>(n << (15 - l), 0xFFFF);
      first[l] = first[l - 1] + perLength[l - 1];
    }
    symbols.assign(count, 0);
    uint32_t next[16];
    std::copy(first, first + 16, next);
    for (uint32_t s = 0; s < count; ++s) {
      if (lengths[s] & 15) symbols[next[lengths[s] & 15]++] = s;
    }
  }

  // Returns the symbol; `bits` gets the code length.
  uint32_t Decode(uint32_t peek, uint32_t& bits) const {
    const uint32_t v = peek & 0xFFFE;
    uint32_t l;
    if (v < limit[8]) {
      if (v < limit[4]) {
        if (v < limit[2]) l = v < limit[1] ? 1 : 2;
        else l = v < limit[3] ? 3 : 4;
      } else {
        if (v < limit[6]) l = v < limit[5] ? 5 : 6;
        else l = v < limit[7] ? 7 : 8;
      }
    } else {
      if (v < limit[12]) {
        if (v < limit[10]) l = v < limit[9] ? 9 : 10;
        else l = v < limit[11] ? 11 : 12;
      } else {
        if (v < limit[14]) l = v < limit[13] ? 13 : 14;
        else l = 15;
      }
    }
    bits = l;
    uint32_t i = first[l] + ((v - limit[l - 1]) >> (16 - l));
    if (i >= count) i = 0;
    return symbols[i];
  }
};

// Decodes every possible 16-bit look-ahead with both tables.
void ExpectSameAsReference(const std::vector<uint8_t>& lengths) {
  auto table = std::make_unique<HuffmanTable>();
  BuildHuffmanTable(lengths.data(), static_cast<uint32_t>(lengths.size()), *table);
  const ReferenceTable reference(lengths);
  auto reader = std::make_unique<BitReader>();
  // The lowest look-ahead bit never matters: even values cover every case.
  for (uint32_t v = 0; v < 0x10000; v += 2) {
    reader->buffer[0] = static_cast<uint8_t>(v >> 8);
    reader->buffer[1] = static_cast<uint8_t>(v);
    reader->Rewind();
    uint32_t bits = 0;
    const uint32_t expected = reference.Decode(v, bits);
    const uint32_t got = DecodeSymbol(*table, *reader);
    const uint32_t consumed = static_cast<uint32_t>(reader->bytePos * 8 + reader->bitPos);
    if (got != expected || consumed != bits) {
      FAIL() << "v=" << v << ": symbol " << got << " (want " << expected << "), bits " << consumed << " (want "
             << bits << ")";
    }
  }
}

}  // namespace

TEST(HuffmanTable, DecodesCanonicalCodes) {
  // Lengths 2,3,3,2,2 (symbols 0..4): codes in order of length, then value:
  // 0 -> 00, 3 -> 01, 4 -> 10, 1 -> 110, 2 -> 111.
  const std::vector<uint8_t> lengths = {2, 3, 3, 2, 2};
  auto table = std::make_unique<HuffmanTable>();
  BuildHuffmanTable(lengths.data(), 5, *table);
  struct Case {
    uint8_t firstByte;
    uint32_t symbol;
    int32_t bits;
  };
  for (const Case& c : {Case{0x00, 0, 2}, Case{0x40, 3, 2}, Case{0x80, 4, 2}, Case{0xC0, 1, 3}, Case{0xE0, 2, 3}}) {
    auto reader = std::make_unique<BitReader>();
    reader->buffer[0] = c.firstByte;
    EXPECT_EQ(DecodeSymbol(*table, *reader), c.symbol);
    EXPECT_EQ(reader->bitPos, c.bits);
  }
}

TEST(HuffmanTable, ValuesPastTheLastCodeDecodeDeterministically) {
  // One code of length 1: "0" is symbol 1. A value beyond it searches to
  // length 15; its index either lands in the zeroed tail of `symbols` or,
  // past the alphabet, on the first sorted symbol.
  const std::vector<uint8_t> lengths = {0x10, 1};  // only the low 4 bits count
  auto table = std::make_unique<HuffmanTable>();
  BuildHuffmanTable(lengths.data(), 2, *table);
  struct Case {
    uint8_t first, second;
    uint32_t symbol;
    int32_t bits;
  };
  for (const Case& c : {Case{0x00, 0x00, 1, 1}, Case{0x80, 0x00, 0, 15}, Case{0xFF, 0xFF, 1, 15}}) {
    auto reader = std::make_unique<BitReader>();
    reader->buffer[0] = c.first;
    reader->buffer[1] = c.second;
    EXPECT_EQ(DecodeSymbol(*table, *reader), c.symbol);
    EXPECT_EQ(reader->bytePos * 8 + reader->bitPos, c.bits);
  }
  ExpectSameAsReference(lengths);
}

TEST(HuffmanTable, ClearedTableYieldsSymbolZeroWithFifteenBits) {
  auto table = std::make_unique<HuffmanTable>();
  std::vector<uint8_t> lengths(299, 9);
  BuildHuffmanTable(lengths.data(), 299, *table);
  table->Clear();
  auto reader = std::make_unique<BitReader>();
  reader->buffer[0] = 0xA5;
  EXPECT_EQ(DecodeSymbol(*table, *reader), 0u);
  EXPECT_EQ(reader->bytePos * 8 + reader->bitPos, 15);
}

// Complete, incomplete and over-subscribed length sets, long and short
// codes, for every alphabet size the decoder uses.
TEST(HuffmanTable, MatchesTheReferenceSearchOnRandomLengthSets) {
  std::mt19937 random(1234);
  const uint32_t sizes[] = {299, 60, 17, 28, 20};
  for (int round = 0; round < 40; ++round) {
    for (uint32_t size : sizes) {
      std::vector<uint8_t> lengths(size);
      const int style = round % 4;
      for (auto& l : lengths) {
        switch (style) {
          case 0: l = static_cast<uint8_t>(random() % 16); break;                    // anything, mostly over-subscribed
          case 1: l = random() % 4 == 0 ? static_cast<uint8_t>(1 + random() % 15) : 0; break;  // sparse, incomplete
          case 2: l = static_cast<uint8_t>(8 + random() % 8); break;                 // long codes
          default: l = static_cast<uint8_t>(random() % 256); break;                  // high bits ignored
        }
      }
      ExpectSameAsReference(lengths);
    }
  }
}
