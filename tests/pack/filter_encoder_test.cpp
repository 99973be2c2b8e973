// The forward transforms must be undone exactly by the extractor's standard
// filters, and the programs announcing them must be recognised.
#include "pack/filter_encoder.h"

#include "support/crc32.h"
#include "unpack/filter_machine.h"
#include "unpack/standard_filters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the extractor's filter over a block and returns its result block.
Bytes Undo(StandardFilterKind kind, const Bytes& filtered, uint32_t reg0, uint32_t fileOffset) {
  std::vector<uint8_t> memory(FilterMemorySize + 4);
  memcpy(memory.data(), filtered.data(), filtered.size());
  uint32_t regs[7] = {reg0, 0, 0, 0x3C000, uint32_t(filtered.size()), 0, fileOffset};
  RunStandardFilter(kind, memory.data(), regs);
  uint32_t start = 0;
  if (kind == StandardFilterKind::Delta) memcpy(&start, &memory[0x3C020], 4);
  return Bytes(memory.begin() + start, memory.begin() + start + filtered.size());
}

void PutWord(Bytes& b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); }

}  // namespace

TEST(FilterEncoder, StandardProgramsAreRecognisedAndChecked) {
  struct Case {
    FilterKind kind;
    StandardFilterKind expected;
    size_t length;
  };
  for (const Case& c : {Case{FilterKind::E8E9, StandardFilterKind::E8E9, 57},
                        Case{FilterKind::Delta, StandardFilterKind::Delta, 29}}) {
    const Bytes& program = StandardProgram(c.kind);
    ASSERT_EQ(program.size(), c.length);
    EXPECT_EQ(RecognizeStandardFilter(uint32_t(program.size()), Crc32Of(program.data(), uint32_t(program.size()))),
              c.expected);
    uint8_t x = 0;
    for (size_t i = 1; i < program.size(); i++) x ^= program[i];
    EXPECT_EQ(program[0], x) << "check byte";
  }
}

TEST(FilterEncoder, E8E9UndoneExactlyAtEveryOffset) {
  // Targets at and around the edges of the ranges the extractor maps, at
  // file offsets below and above 16 MB.
  std::mt19937 rng(1);
  for (uint32_t fileOffset : {0u, 3u, 70000u, 0x1000000u - 100, 0x2345678u}) {
    Bytes data(40000);
    for (auto& b : data) b = uint8_t(rng());
    size_t at = 0;
    auto call = [&](int64_t target) {
      data[at] = (at & 16) ? 0xE9 : 0xE8;
      PutWord(data, at + 1, int32_t(target));
      at += 5 + rng() % 7;
    };
    for (int64_t k = 0; at + 5 < data.size() - 8000; k++) {
      int64_t o = int64_t(at) + 1 + fileOffset;
      const int64_t edges[] = {-o, -o - 1, -o + 1, 0x1000000 - o, 0x1000000 - o - 1, 0xFFFFFF, 0x1000000,
                               -1, 0, INT32_MIN, INT32_MAX, int32_t(rng())};
      call(edges[k % 12]);
    }
    // A call word that would reach past the block end is left alone.
    data[data.size() - 4] = 0xE8;
    Bytes filtered(data.size());
    EncodeE8E9(data.data(), uint32_t(data.size()), fileOffset, filtered.data());
    EXPECT_NE(filtered, data);
    EXPECT_EQ(Undo(StandardFilterKind::E8E9, filtered, 0, fileOffset), data) << "offset " << fileOffset;
  }
}

TEST(FilterEncoder, DeltaUndoneExactlyForEveryChannelCount) {
  Bytes data(0x10000 + 7);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 3 + (i % 4) * 50 + (i >> 9));
  for (uint32_t channels : {1u, 2u, 3u, 4u, 8u, 7u}) {
    Bytes filtered(data.size());
    EncodeDelta(data.data(), uint32_t(data.size()), channels, filtered.data());
    EXPECT_EQ(Undo(StandardFilterKind::Delta, filtered, channels, 0), data) << channels << " channels";
  }
}

// Code that calls a few dozen functions from everywhere, a call every 20
// bytes, each after the same two-byte push sequence.
Bytes CallingCode(size_t size, std::mt19937& rng) {
  Bytes code(size);
  for (size_t i = 0; i < code.size(); i++) code[i] = uint8_t(rng() % 200);
  for (size_t i = 2; i + 5 < code.size(); i += 20) {
    const int32_t function = int32_t(rng() % 40) * 1500;
    code[i - 2] = 0x50;
    code[i - 1] = 0x56;
    code[i] = 0xE8;
    PutWord(code, i + 1, function - int32_t(i + 5));
  }
  return code;
}

TEST(FilterEncoder, PlanPicksE8E9ForCodeAndDeltaForRecordsOnly) {
  std::mt19937 rng(2);
  Bytes code = CallingCode(3 * FilterUnit, rng);
  Bytes table(FilterUnit);  // 4-byte records of a slowly growing counter
  for (size_t i = 0; i < table.size(); i += 4) PutWord(table, i, int32_t(i * 37 + rng() % 5));
  Bytes text(FilterUnit);
  for (size_t i = 0; i < text.size(); i++) text[i] = "the quick brown fox "[i % 20];
  Bytes data = code;
  data.insert(data.end(), table.begin(), table.end());
  data.insert(data.end(), text.begin(), text.end());
  std::vector<FilterBlock> blocks;
  PlanFilters(data.data(), 0, data.size(), blocks);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].kind, FilterKind::E8E9);  // units 0 and 1 joined
  EXPECT_EQ(blocks[0].start, 0u);
  EXPECT_EQ(blocks[0].length, 2 * FilterUnit);
  EXPECT_EQ(blocks[1].kind, FilterKind::E8E9);  // unit 2 starts the next pair
  EXPECT_EQ(blocks[1].length, FilterUnit);
  EXPECT_EQ(blocks[2].kind, FilterKind::Delta);
  EXPECT_EQ(blocks[2].start, 3u * FilterUnit);
  EXPECT_EQ(blocks[2].channels, 4u);
}

// Absolute targets only pay where they repeat more than the code itself:
// a second copy of code already in the window keeps its relative targets,
// which match the first copy, and so does code past the first 16 MB of an
// entry, where near targets cannot become absolute.
TEST(FilterEncoder, PlanLeavesRepeatedCodeAndCodePast16MBUnfiltered) {
  std::mt19937 rng(3);
  const Bytes code = CallingCode(FilterUnit, rng);
  Bytes twice = code;
  twice.insert(twice.end(), code.begin(), code.end());
  std::vector<FilterBlock> blocks;
  PlanFilters(twice.data(), 0, twice.size(), blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].kind, FilterKind::E8E9);
  EXPECT_EQ(blocks[0].length, FilterUnit);

  const uint64_t late = 17 * FilterChunk;
  Bytes far(late);
  far.insert(far.end(), code.begin(), code.end());
  blocks.clear();
  PlanFilters(far.data(), late, far.size(), blocks);
  EXPECT_TRUE(blocks.empty());
}
