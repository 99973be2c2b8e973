// Round trips through the extractor's own LZ decoder: whatever the encoder
// chooses, the decoder must give back the exact bytes.
#include "pack/lz_encoder.h"

#include "testlib/memory_io.h"
#include "unpack/lz_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Entry {
  Bytes data;
  bool solid = false;
};

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Text-like bytes: words from a small vocabulary, so there are many matches
// of all lengths at all distances.
Bytes Words(size_t n, uint32_t seed) {
  static const char* const vocabulary[] = {"the ", "encoder ", "window ", "match ", "of ", "a ",
                                           "distance ", "table\n", "(x, y) ", "return 0;\n"};
  std::mt19937 rng(seed);
  Bytes v;
  while (v.size() < n) {
    const char* w = vocabulary[rng() % 10];
    v.insert(v.end(), w, w + strlen(w));
  }
  v.resize(n);
  return v;
}

// Encodes the entries with one encoder and decodes them with one decoder,
// as an archive writer and an extraction run would; expects every entry
// back exactly.
void RoundTrip(int level, const std::vector<Entry>& entries, LzEncoderStats* stats = nullptr,
               bool filters = true, size_t* packedSize = nullptr, int threads = 1,
               std::vector<Bytes>* packedEntries = nullptr) {
  LzEncoder encoder(level, filters);
  encoder.SetThreads(threads);
  MemoryIo io;
  auto decoder = std::make_unique<LzDecoder>(io);
  ASSERT_TRUE(decoder->AllocateWindow());
  size_t packed = 0;
  for (size_t i = 0; i < entries.size(); i++) {
    VectorSink sink;
    ASSERT_TRUE(encoder.EncodeEntry(entries[i].data.data(), entries[i].data.size(), entries[i].solid, sink));
    packed += sink.bytes.size();
    if (packedEntries) packedEntries->push_back(sink.bytes);
    io.SetInput(sink.bytes);
    io.output.clear();
    decoder->targetSize = int64_t(entries[i].data.size());
    decoder->DecodeEntry(29, entries[i].solid);
    ASSERT_EQ(io.output.size(), entries[i].data.size()) << "level " << level << " entry " << i;
    size_t bad = 0;
    while (bad < io.output.size() && io.output[bad] == entries[i].data[bad]) bad++;
    ASSERT_EQ(bad, io.output.size()) << "level " << level << " entry " << i << " differs at " << bad;
    EXPECT_EQ(io.inputPos, io.input.size()) << "decoder left packed bytes unread";
  }
  if (stats) *stats = encoder.Stats();
  if (packedSize) *packedSize = packed;
}

}  // namespace

TEST(LzEncoder, EveryLevelRoundTripsAdversarialInputs) {
  Bytes mixed = Words(150000, 1);
  Bytes noise = RandomBytes(40000, 2);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  mixed.insert(mixed.end(), 70000, 0);
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"all zeros", Bytes(300000, 0)},
      {"random", RandomBytes(200000, 3)},
      {"text", Words(200000, 4)},
      {"mixed", mixed},
  };
  for (int level = LzEncoder::MinLevel; level <= LzEncoder::MaxLevel; level++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      size_t packed = 0;
      RoundTrip(level, {{c.data, false}}, nullptr, true, &packed);
      if (c.data.size() > 1000 && std::string(c.name) != "random") {
        EXPECT_LT(packed, c.data.size() / 3) << "level " << level;
      }
      if (std::string(c.name) == "random") {
        EXPECT_LT(packed, c.data.size() + c.data.size() / 50) << "level " << level;
      }
    }
  }
}

TEST(LzEncoder, UsesEverySymbolKind) {
  // Records of 40 bytes with a changing counter give recent-distance and
  // repeat-last matches; a few far copies with equal low distance bits give
  // low-distance runs; short text repeats give two-byte matches.
  Bytes data;
  for (uint32_t i = 0; i < 3000; i++) {
    uint8_t record[40] = {};
    memcpy(record, "RECORD--", 8);
    record[10] = uint8_t(i), record[11] = uint8_t(i >> 8);
    data.insert(data.end(), record, record + 40);
  }
  Bytes text = Words(100000, 5);
  data.insert(data.end(), text.begin(), text.end());
  Bytes noise = RandomBytes(0x20000, 6);
  Bytes far = noise;
  // Copies of pieces of the noise at distances that differ by multiples of
  // 16: same low 4 bits.
  for (uint32_t k = 0; k < 64; k++) {
    Bytes piece(noise.begin() + k * 1024, noise.begin() + k * 1024 + 40);
    far.insert(far.end(), piece.begin(), piece.end());
    far.insert(far.end(), 24, uint8_t(k));
  }
  data.insert(data.end(), far.begin(), far.end());
  for (int i = 0; i < 2000; i++) {
    const uint8_t pair[] = {uint8_t('a' + i % 7), uint8_t('0' + i % 5), uint8_t(i * 37)};
    data.insert(data.end(), pair, pair + 3);
  }
  LzEncoderStats stats;
  size_t packed = 0;
  RoundTrip(3, {{data, false}, {Words(5000, 7), true}, {Words(300000, 8), true}, {Words(2000, 9), true}},
            &stats, true, &packed);
  EXPECT_GT(stats.literals, 0u);
  EXPECT_GT(stats.matches, 0u);
  EXPECT_GT(stats.repeatLastMatch, 0u);
  for (int i = 0; i < 4; i++) EXPECT_GT(stats.recentMatches[i], 0u) << "recent " << i;
  EXPECT_GT(stats.shortMatches, 0u);
  EXPECT_GT(stats.lowDistanceRuns, 0u);
  EXPECT_GT(stats.tableHeaders, 2u);
  EXPECT_GT(stats.deltaTableHeaders, 0u);
  EXPECT_GT(stats.keptTables, 0u);
  // Every bit written is counted under one kind (the last entry's final
  // byte may hold padding the block ends did not count yet).
  const LzEncoderStats::Bits& b = stats.bits;
  const uint64_t counted = b.literals + b.matchLengths + b.distanceSlots + b.distanceExtra + b.lowDistances +
                           b.recentMatches + b.repeatLast + b.shortMatches + b.blockEnds + b.headers +
                           b.filterRecords;
  EXPECT_LE(counted, packed * 8);
  EXPECT_GT(counted + 8, packed * 8);
}

TEST(LzEncoder, BlockEndsFollowChangesOfStatistics) {
  // Sections of random bytes from two alphabets of 16 letters: each change
  // pays for new tables, while bytes from one alphabet alone need few.
  auto letters = [](size_t n, uint32_t seed, uint8_t first) {
    Bytes v = RandomBytes(n, seed);
    for (uint8_t& c : v) c = uint8_t(first + c % 16);
    return v;
  };
  Bytes changing;
  for (uint32_t k = 0; k < 6; k++) {
    Bytes section = letters(24000, 20 + k, k % 2 ? 0xA0 : 'a');
    changing.insert(changing.end(), section.begin(), section.end());
  }
  LzEncoderStats split, plain;
  RoundTrip(5, {{changing, false}}, &split);
  RoundTrip(5, {{letters(changing.size(), 30, 'a'), false}}, &plain);
  EXPECT_GE(split.tableHeaders, 6u);
  EXPECT_LE(plain.tableHeaders, 2u);
}

TEST(LzEncoder, SolidEntriesShareWindowAndTables) {
  // Many small similar files: solid packing must be much smaller than
  // packing each on its own, and the small ones go on with kept tables.
  std::vector<Entry> solid, separate;
  for (int i = 0; i < 40; i++) {
    Bytes file = Words(3000 + i * 100, 10);  // same start, growing
    file.push_back(uint8_t(i));
    solid.push_back({file, i > 0});
    separate.push_back({file, false});
  }
  LzEncoderStats stats;
  size_t solidSize = 0, separateSize = 0;
  RoundTrip(3, solid, &stats, true, &solidSize);
  RoundTrip(3, separate, nullptr, true, &separateSize);
  EXPECT_LT(solidSize * 4, separateSize);
  EXPECT_GT(stats.keptTables, 20u);
  // A non-solid entry after solid ones forgets the history: a decoder that
  // kept its window must still not be needed for it.
  std::vector<Entry> mixed = {{Words(20000, 11), false}, {Words(20000, 11), true},
                              {Words(20000, 11), false}, {Bytes(), true}, {Bytes(10, 1), true}};
  for (int level : {1, 5}) RoundTrip(level, mixed);
}

namespace {

// Random bytes from 4 MB on carrying pieces of 1000 to 4000 bytes copied
// from 1 MB to 4 MB minus `nearEnd` back; the stream of random numbers is
// the same as the tests drew before, so the data is too.
Bytes RandomWithFarCopies(size_t size, uint32_t seed, size_t nearEnd) {
  Bytes data = RandomBytes(size, seed);
  std::mt19937 rng(seed + 1);
  for (size_t pos = 4 << 20; pos + 5000 < data.size(); pos += 3000 + rng() % 20000) {
    size_t distance = (1 << 20) + rng() % ((3 << 20) - nearEnd);
    memcpy(&data[pos], &data[pos - distance], 1000 + rng() % 3000);
  }
  return data;
}

}  // namespace

TEST(LzEncoder, NineMegabytesWrapTheWindow) {
  // Pieces copied from 1 to 4 MB back, across the window's wrap and the
  // encoder's buffer slides.
  Bytes data = RandomWithFarCopies(9 << 20, 12, 0x2000);
  size_t packed = 0;
  RoundTrip(3, {{data, false}}, nullptr, true, &packed);
  EXPECT_LT(packed, data.size() * 92 / 100);
  // The same in two solid halves: matches from the second into the first.
  Bytes first(data.begin(), data.begin() + (5 << 20)), second(data.begin() + (5 << 20), data.end());
  RoundTrip(1, {{first, false}, {second, true}});
}

TEST(LzEncoder, LongSegmentsOfLargeEntriesSlideTheirFinder) {
  // An entry large enough for the lazy parse to cut it into segments longer
  // than the window minus their history, so that each segment's match
  // finder slides its buffer while it parses; pieces copied from 1 MB to
  // almost the farthest distance back need bytes from before a slide.
  Bytes data = RandomWithFarCopies(17 << 20, 14, 0x1000);
  std::vector<Bytes> single, several;
  size_t packed = 0;
  RoundTrip(3, {{data, false}}, nullptr, false, &packed, 1, &single);
  EXPECT_LT(packed, data.size() * 92 / 100);
  RoundTrip(3, {{data, false}}, nullptr, false, nullptr, 2, &several);
  EXPECT_EQ(single, several);
}

// Level 5 weighs every match found by its price in bits; it must pack
// smaller than the lazy choice of level 4 on text and on long repeats.
TEST(LzEncoder, OptimalParseBeatsLazyParse) {
  const Bytes noise = RandomBytes(20000, 8);
  Bytes repeats;
  for (int k = 0; k < 5; k++) repeats.insert(repeats.end(), noise.begin(), noise.end());
  for (const Bytes& data : {Words(300000, 7), repeats}) {
    size_t lazy = 0, optimal = 0;
    RoundTrip(4, {{data, false}}, nullptr, true, &lazy);
    RoundTrip(5, {{data, false}}, nullptr, true, &optimal);
    EXPECT_LT(optimal, lazy) << data.size() << " bytes";
  }
}

TEST(LzEncoder, SameBytesWhateverTheThreadCount) {
  // Several segments of parse, with matches across their borders and into
  // the previous solid entry, and filtered code among them.
  Bytes first = Words(700000, 30);
  Bytes second = Words(1500000, 31);
  Bytes noise = RandomBytes(600000, 32);
  second.insert(second.end(), noise.begin(), noise.end());
  second.insert(second.end(), first.begin(), first.begin() + 400000);
  second.insert(second.end(), noise.begin(), noise.begin() + 300000);
  second.insert(second.end(), 100000, 0);
  const std::vector<Entry> entries = {{first, false}, {second, true}, {Words(5000, 33), true}};
  for (int level : {1, 3, 5}) {
    std::vector<Bytes> single, several;
    RoundTrip(level, entries, nullptr, true, nullptr, 1, &single);
    for (int threads : {2, 3, 8}) {
      several.clear();
      RoundTrip(level, entries, nullptr, true, nullptr, threads, &several);
      EXPECT_EQ(single, several) << "level " << level << ", " << threads << " threads";
    }
  }
}

namespace {

// x86-like code: calls and jumps with near targets among other bytes.
Bytes FakeCode(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  static const uint8_t ops[] = {0x8B, 0x89, 0x55, 0x5D, 0xC3, 0x83, 0x50, 0x0F, 0x74, 0x85};
  for (size_t i = 0; i < n; i++) v[i] = ops[rng() % 10];
  for (size_t i = 0; i + 5 < n; i += 7 + rng() % 20) {
    v[i] = rng() % 3 ? 0xE8 : 0xE9;
    // Calls to a few hundred functions: absolute targets repeat.
    int32_t target = int32_t(rng() % 300) * 64 - int32_t(i) - 5;
    memcpy(&v[i + 1], &target, 4);
  }
  return v;
}

// 3-byte pixels of a smooth gradient: pays with Delta.
Bytes Pixels(size_t n) {
  Bytes v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t((i / 3) * (1 + i % 3) / 7 + ((i * 2654435761u) >> 30));
  return v;
}

}  // namespace

TEST(LzEncoder, FiltersRoundTripAndPay) {
  Bytes code = FakeCode(300000, 20);
  Bytes mixed = FakeCode(100000, 21);
  Bytes pixels = Pixels(150000);
  mixed.insert(mixed.end(), pixels.begin(), pixels.end());
  Bytes text = Words(50000, 22);
  mixed.insert(mixed.end(), text.begin(), text.end());
  for (int level : {1, 3, 5}) {
    LzEncoderStats stats;
    size_t filtered = 0, plain = 0;
    // Solid: the definitions made for the first entry serve the later ones.
    std::vector<Entry> entries = {{code, false}, {mixed, true}, {FakeCode(60000, 23), true}};
    RoundTrip(level, entries, &stats, true, &filtered);
    RoundTrip(level, entries, nullptr, false, &plain);
    EXPECT_GE(stats.e8e9Blocks, 4u) << "level " << level;
    EXPECT_GT(stats.deltaBlocks, 1u) << "level " << level;
    EXPECT_LT(filtered, plain * 95 / 100) << "level " << level;
    // Non-solid: definitions are made again for each entry.
    RoundTrip(level, {{mixed, false}, {code, false}});
  }
}

TEST(LzEncoder, FailingSinkFailsTheEntryAndTheEncoderGoesOn) {
  class FailingSink final : public ByteSink {
  public:
    int calls = 0;
    bool Write(const uint8_t*, size_t) override {
      calls++;
      return false;
    }
  };
  LzEncoder encoder(1);
  FailingSink failing;
  Bytes data = Words(1 << 20, 30);
  EXPECT_FALSE(encoder.EncodeEntry(data.data(), data.size(), false, failing));
  EXPECT_EQ(failing.calls, 1);  // nothing more is offered after a failure
  // Too large an entry is refused before its bytes are read.
  VectorSink sink;
  EXPECT_FALSE(encoder.EncodeEntry(data.data(), size_t(LzEncoder::MaxEntrySize), false, sink));
  EXPECT_TRUE(sink.bytes.empty());
  // A non-solid entry afterwards starts clean.
  ASSERT_TRUE(encoder.EncodeEntry(data.data(), 5000, false, sink));
  MemoryIo io(sink.bytes);
  auto decoder = std::make_unique<LzDecoder>(io);
  decoder->targetSize = 5000;
  decoder->DecodeEntry(29, false);
  EXPECT_EQ(io.output, Bytes(data.begin(), data.begin() + 5000));
}
