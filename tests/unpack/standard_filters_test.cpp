#include "unpack/standard_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void PutWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// The machine's memory with the global fields the scheduler sets.
struct Machine {
  std::vector<uint8_t> memory = std::vector<uint8_t>(FilterMemorySize + 4, 0);
  uint32_t regs[7] = {};

  void Load(const std::vector<uint8_t>& block) {
    std::copy(block.begin(), block.end(), memory.begin());
    regs[4] = uint32_t(block.size());
    PutWord(Global(GlobalBlockLength), regs[4]);
    PutWord(Global(GlobalResultStart), 0);
  }
  void Run(StandardFilterKind kind) { RunStandardFilter(kind, memory.data(), regs); }
  uint8_t* Global(uint32_t offset) { return memory.data() + FilterGlobalAddress + offset; }
  uint32_t ResultStart() { return Word(Global(GlobalResultStart)); }
  std::vector<uint8_t> Bytes(uint32_t from, uint32_t count) {
    return std::vector<uint8_t>(memory.begin() + from, memory.begin() + from + count);
  }
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = uint8_t(random());
  return out;
}

TEST(StandardFilters, RecognisedByLengthAndCrcOnly) {
  struct Case {
    uint32_t length, crc;
    StandardFilterKind kind;
  } cases[] = {
      {53, 0xAD576887, StandardFilterKind::E8},      {57, 0x3CD7E57E, StandardFilterKind::E8E9},
      {120, 0x3769893F, StandardFilterKind::Itanium}, {29, 0x0E06077D, StandardFilterKind::Delta},
      {149, 0x1C2C5DC8, StandardFilterKind::Rgb},    {216, 0xBC85E701, StandardFilterKind::Audio},
      {40, 0x46B9C560, StandardFilterKind::Upcase},  {54, 0xAD576887, StandardFilterKind::None},
      {53, 0x3CD7E57E, StandardFilterKind::None},    {0, 0, StandardFilterKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(RecognizeStandardFilter(c.length, c.crc), c.kind) << c.length;
}

TEST(StandardFilters, E8TurnsAbsoluteCallTargetsBackIntoRelativeOnes) {
  struct Case {
    uint32_t stored, restored;
  } cases[] = {
      {0x10, 0x10u - 0x105},         // absolute inside the image: minus the position
      {0x00FFFFFF, 0x00FFFFFF - 0x105},
      {0x01000000, 0x01000000},       // beyond the image: left alone
      {0xFFFFFFFB, 0x00FFFFFB},       // negative and position-relative: plus the image size
      {0x80000000, 0x80000000},       // negative beyond the position: left alone
  };
  for (const Case& c : cases) {
    Machine m;
    std::vector<uint8_t> block(16, 0);
    block[4] = 0xE8;
    PutWord(block.data() + 5, c.stored);
    m.Load(block);
    m.regs[6] = 0x100;  // file position of the block
    m.Run(StandardFilterKind::E8);
    EXPECT_EQ(Word(m.memory.data() + 5), c.restored) << std::hex << c.stored;
    EXPECT_EQ(m.ResultStart(), 0u);
  }
}

TEST(StandardFilters, E8SkipsTheWordAfterEachMatchAndStopsFourBeforeTheEnd) {
  Machine m;
  // E8 E8 ...: the second E8 is part of the first one's word.
  std::vector<uint8_t> block = {0xE8, 0xE8, 0, 0, 0, 0xE9, 1, 0, 0, 0, 0xE8, 2, 0, 0, 0};
  m.Load(block);
  m.Run(StandardFilterKind::E8);
  EXPECT_EQ(Word(m.memory.data() + 1), 0xE8u - 1);
  EXPECT_EQ(Word(m.memory.data() + 6), 1u);  // E9 is not E8's business
  EXPECT_EQ(Word(m.memory.data() + 11), 2u - 11);

  m.Load(block);
  m.Run(StandardFilterKind::E8E9);
  EXPECT_EQ(Word(m.memory.data() + 6), 1u - 6);

  // An E8 in the last four bytes has no whole word behind it.
  block = {0, 0, 0, 0, 0xE8, 5, 0, 0, 0};
  m.Load(block);
  m.Run(StandardFilterKind::E8);
  EXPECT_EQ(Word(m.memory.data() + 5), 5u - 5);
  block = {0, 0, 0, 0, 0, 0xE8, 5, 0, 0, 0};
  block.resize(9);  // the word would reach past the block
  m.Load(block);
  m.memory[9] = 0;
  m.Run(StandardFilterKind::E8);
  EXPECT_EQ(m.memory[6], 5);
}

TEST(StandardFilters, E8LeavesTooSmallAndTooLargeBlocksAlone) {
  for (uint32_t n : {3u, 0x3C000u}) {
    Machine m;
    m.memory[0] = 0xE8;
    m.memory[1] = 0x10;
    m.regs[4] = n;
    m.Run(StandardFilterKind::E8E9);
    EXPECT_EQ(m.memory[1], 0x10) << n;
  }
}

// Writes a bit field of an IA-64 bundle, bits counted little-endian.
void SetBits(uint8_t* bundle, uint32_t bit, uint32_t count, uint32_t value) {
  for (uint32_t i = 0; i < count; i++, bit++) {
    uint8_t mask = uint8_t(1u << (bit % 8));
    if ((value >> i) & 1)
      bundle[bit / 8] |= mask;
    else
      bundle[bit / 8] &= uint8_t(~mask);
  }
}

uint32_t GetBits(const uint8_t* bundle, uint32_t bit, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; i++, bit++) value |= ((bundle[bit / 8] >> (bit % 8)) & 1u) << i;
  return value;
}

TEST(StandardFilters, ItaniumRebasesBranchTargetsOfMaskedSlots) {
  // Template 0x10 has a branch in slot 2 only, 0x16 in all three slots.
  Machine m;
  std::vector<uint8_t> block(64, 0);
  auto branch = [&](uint32_t bundle, uint32_t slot, uint32_t target) {
    uint32_t p = 41 * slot + 5;
    SetBits(&block[16 * bundle], p + 37, 4, 5);
    SetBits(&block[16 * bundle], p + 13, 20, target);
  };
  block[0] = 0x10;
  branch(0, 2, 0x12345);
  branch(0, 0, 0x00777);  // slot 0 is not in template 0x10's mask
  block[16] = 0x16;
  for (uint32_t s = 0; s < 3; s++) branch(1, s, 0x00001 + s);
  block[32] = 0x0F;  // template below 16: no branches
  branch(2, 2, 0x00100);
  m.Load(block);
  m.regs[4] = 54;  // bundles at 0, 16 and 32 lie below 54 - 21
  m.regs[6] = 0x20;  // bundle numbers 2, 3, 4
  m.Run(StandardFilterKind::Itanium);
  const uint8_t* out = m.memory.data();
  EXPECT_EQ(GetBits(out, 87 + 13, 20), 0x12345u - 2);
  EXPECT_EQ(GetBits(out, 5 + 13, 20), 0x777u);
  EXPECT_EQ(GetBits(out + 16, 5 + 13, 20), 0xFFFFEu);  // 1 - 3, 20 bits
  EXPECT_EQ(GetBits(out + 16, 46 + 13, 20), 0xFFFFFu);
  EXPECT_EQ(GetBits(out + 16, 87 + 13, 20), 0u);
  EXPECT_EQ(GetBits(out + 32, 87 + 13, 20), 0x100u);
  // Only the 20 bits change.
  EXPECT_EQ(GetBits(out, 87 + 37, 4), 5u);
  EXPECT_EQ(out[0], 0x10);

  // The last bundle handled starts below n - 21.
  m.Load(block);
  m.regs[4] = 37;
  m.Run(StandardFilterKind::Itanium);
  EXPECT_EQ(GetBits(m.memory.data() + 16, 5 + 13, 20), 1u);
  m.Load(block);
  m.regs[4] = 38;
  m.Run(StandardFilterKind::Itanium);
  EXPECT_EQ(GetBits(m.memory.data() + 16, 5 + 13, 20), 0xFFFFEu);
}

// The inverse of the Delta filter: channels one after another, each byte
// stored as the previous one minus it.
std::vector<uint8_t> DeltaEncode(const std::vector<uint8_t>& data, uint32_t channels) {
  std::vector<uint8_t> out;
  for (uint32_t c = 0; c < channels; c++) {
    uint8_t prev = 0;
    for (size_t i = c; i < data.size(); i += channels) {
      out.push_back(uint8_t(prev - data[i]));
      prev = data[i];
    }
  }
  return out;
}

TEST(StandardFilters, DeltaRebuildsInterleavedChannels) {
  for (uint32_t channels : {1u, 2u, 3u, 7u, 1000u}) {
    std::vector<uint8_t> data = RandomBytes(999, channels);
    Machine m;
    m.Load(DeltaEncode(data, channels));
    m.regs[0] = channels;
    m.Run(StandardFilterKind::Delta);
    EXPECT_EQ(m.ResultStart(), 999u);
    EXPECT_EQ(m.Bytes(999, 999), data) << channels;
  }
}

TEST(StandardFilters, DeltaKnownBytesAndDegenerateChannelCounts) {
  Machine m;
  m.Load({0xFF, 0xFF, 0x01, 0xFE});  // 2 channels: 1, 2 and 0xFF, 1
  m.regs[0] = 2;
  m.Run(StandardFilterKind::Delta);
  EXPECT_EQ(m.Bytes(4, 4), (std::vector<uint8_t>{1, 0xFF, 2, 1}));

  // No channels: nothing written, the result start still moves behind the block.
  Machine empty;
  std::fill(empty.memory.begin() + 8, empty.memory.begin() + 16, 0xAA);
  empty.Load({1, 2, 3, 4, 5, 6, 7, 8});
  empty.regs[0] = 0;
  empty.Run(StandardFilterKind::Delta);
  EXPECT_EQ(empty.ResultStart(), 8u);
  EXPECT_EQ(empty.Bytes(8, 8), std::vector<uint8_t>(8, 0xAA));

  // Far more channels than bytes: each of the first n channels has one byte.
  Machine wide;
  wide.Load({1, 2, 3});
  wide.regs[0] = 0xFFFFFFFF;
  wide.Run(StandardFilterKind::Delta);
  EXPECT_EQ(wide.Bytes(3, 3), (std::vector<uint8_t>{0xFF, 0xFE, 0xFD}));

  // A block too large to have its output behind it.
  Machine large;
  large.regs[4] = 0x1E000;
  large.regs[0] = 1;
  large.memory[0] = 1;
  large.Run(StandardFilterKind::Delta);
  EXPECT_EQ(large.ResultStart(), 0x1E000u);
  EXPECT_EQ(large.memory[0x1E000], 0);
}

uint8_t Paeth(int prev, int up, int upperLeft) {
  int pa = std::abs(up - upperLeft), pb = std::abs(prev - upperLeft),
      pc = std::abs(prev + up - 2 * upperLeft);
  if (pa <= pb && pa <= pc) return uint8_t(prev);
  return uint8_t(pb <= pc ? up : upperLeft);
}

// The inverse of the RGB filter for rows of `width` bytes.
std::vector<uint8_t> RgbEncode(std::vector<uint8_t> data, uint32_t width, uint32_t greenStart) {
  const uint32_t n = uint32_t(data.size());
  std::vector<uint8_t> pixels = data;
  for (uint32_t i = greenStart; i + 2 < n; i += 3) {
    data[i] = uint8_t(data[i] - data[i + 1]);
    data[i + 2] = uint8_t(data[i + 2] - data[i + 1]);
  }
  std::vector<uint8_t> out;
  for (uint32_t c = 0; c < 3; c++) {
    uint8_t prev = 0;
    for (uint32_t i = c; i < n; i += 3) {
      uint8_t predicted = prev;
      if (i >= width) predicted = Paeth(prev, data[i - width + 3], data[i - width]);
      out.push_back(uint8_t(predicted - data[i]));
      prev = data[i];
    }
  }
  return out;
}

TEST(StandardFilters, RgbUndoesPaethPredictionAndGreenSubtraction) {
  struct Case {
    uint32_t n, width, greenStart;
  } cases[] = {{300, 30, 0}, {301, 24, 1}, {299, 6, 2}, {90, 600, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data = RandomBytes(c.n, c.width);
    for (uint32_t i = 3; i < c.n; i++) data[i] = uint8_t(data[i - 3] + data[i] % 9);  // smooth
    Machine m;
    m.Load(RgbEncode(data, c.width, c.greenStart));
    m.regs[0] = c.width;
    m.regs[1] = c.greenStart;
    m.Run(StandardFilterKind::Rgb);
    EXPECT_EQ(m.ResultStart(), c.n);
    EXPECT_EQ(m.Bytes(c.n, c.n), data) << c.n << " " << c.width;
  }
}

TEST(StandardFilters, RgbKnownBytesAndRefusals) {
  // One row of two pixels, no row above: each channel is a plain delta chain.
  Machine m;
  m.Load({0xF0, 0xF0, 0xEF, 0xF1, 0xFE, 0xFE});
  m.regs[0] = 6;
  m.regs[1] = 0;
  m.Run(StandardFilterKind::Rgb);
  // Channels: 0x10, 0x20; 0x11, 0x20; 0x02, 0x04; then red and blue + green.
  EXPECT_EQ(m.Bytes(6, 6), (std::vector<uint8_t>{0x21, 0x11, 0x13, 0x40, 0x20, 0x24}));

  Machine negative;
  negative.Load({1, 2, 3});
  negative.regs[0] = 3;
  negative.regs[1] = 0x80000000;
  negative.Run(StandardFilterKind::Rgb);
  EXPECT_EQ(negative.ResultStart(), 3u);
  EXPECT_EQ(negative.Bytes(3, 3), std::vector<uint8_t>(3, 0));

  // Widths below 3 look ahead into the output area but stay inside it.
  Machine narrow;
  narrow.Load(RandomBytes(30, 1));
  narrow.regs[0] = 0;
  narrow.Run(StandardFilterKind::Rgb);
  EXPECT_EQ(narrow.ResultStart(), 30u);
}

struct AudioState {
  uint32_t prev = 0;
  int32_t prevDelta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
  uint32_t sums[7] = {};
};

// The inverse of the Audio filter, with the same adaptive predictor.
std::vector<uint8_t> AudioEncode(const std::vector<uint8_t>& data, uint32_t channels) {
  std::vector<uint8_t> out;
  for (uint32_t c = 0; c < channels; c++) {
    AudioState s;
    uint32_t j = 0;
    for (size_t i = c; i < data.size(); i += channels, j++) {
      s.d3 = s.d2;
      s.d2 = s.prevDelta - s.d1;
      s.d1 = s.prevDelta;
      int32_t predicted = (int32_t(8 * s.prev) + s.k1 * s.d1 + s.k2 * s.d2 + s.k3 * s.d3) >> 3;
      uint8_t x = uint8_t((predicted & 0xFF) - data[i]);
      out.push_back(x);
      s.prevDelta = int8_t(uint8_t(data[i] - s.prev));
      s.prev = data[i];
      int32_t e = int8_t(x) * 8;
      int32_t candidates[7] = {e, e - s.d1, e + s.d1, e - s.d2, e + s.d2, e - s.d3, e + s.d3};
      for (int k = 0; k < 7; k++) s.sums[k] += uint32_t(std::abs(candidates[k]));
      if ((j & 31) != 0) continue;
      int best = 0;
      for (int k = 1; k < 7; k++)
        if (s.sums[k] < s.sums[best]) best = k;
      for (uint32_t& sum : s.sums) sum = 0;
      int32_t* weights[3] = {&s.k1, &s.k2, &s.k3};
      if (best == 0) continue;
      int32_t& k = *weights[(best - 1) / 2];
      if (best % 2 == 1 && k >= -16) k--;
      if (best % 2 == 0 && k < 16) k++;
    }
  }
  return out;
}

TEST(StandardFilters, AudioUndoesTheAdaptivePredictor) {
  for (uint32_t channels : {1u, 2u, 4u}) {
    // A smooth wave so that the weights move.
    std::vector<uint8_t> data(4000);
    for (size_t i = 0; i < data.size(); i++)
      data[i] = uint8_t(128 + 100 * std::sin(double(i / channels) / (7.0 + channels)));
    Machine m;
    m.Load(AudioEncode(data, channels));
    m.regs[0] = channels;
    m.Run(StandardFilterKind::Audio);
    EXPECT_EQ(m.ResultStart(), 4000u);
    EXPECT_EQ(m.Bytes(4000, 4000), data) << channels;
  }
}

TEST(StandardFilters, AudioFirstBytesAreNegatedDeltas) {
  Machine m;
  m.Load({0xFE, 0x03});
  m.regs[0] = 1;
  m.Run(StandardFilterKind::Audio);
  // First byte: prediction 0, so 0 - 0xFE = 2. The weights are nudged after
  // it; the second prediction is (8 * 2 + k1 * 2) >> 3 with k1 = 1.
  EXPECT_EQ(m.memory[2], 2);
  EXPECT_EQ(m.memory[3], uint8_t(((16 + 2) >> 3) - 3));
}

TEST(StandardFilters, UpcaseDecodesEscapes) {
  struct Case {
    std::vector<uint8_t> in, out;
  } cases[] = {
      {{2, 0x61}, {0x41}},
      {{2, 2}, {2}},
      {{'x', 2, 'y', 'z'}, {'x', 'Y', 'z'}},
      {{2, 2, 2, 0x62, 7}, {2, 0x42, 7}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Machine m;
    m.Load(c.in);
    m.Run(StandardFilterKind::Upcase);
    uint32_t n = uint32_t(c.in.size());
    EXPECT_EQ(m.ResultStart(), n);
    ASSERT_EQ(Word(m.Global(GlobalBlockLength)), c.out.size());
    EXPECT_EQ(m.Bytes(n, uint32_t(c.out.size())), c.out);
  }
}

}  // namespace
