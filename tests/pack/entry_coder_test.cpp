#include "pack/entry_coder.h"

#include "testlib/memory_io.h"
#include "unpack/lz_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Prose(size_t size) {
  const std::string words[] = {"installer ", "extracts ", "the ", "files ", "of ", "a ", "package, ", "then ",
                               "runs ", "setup.\n"};
  std::mt19937 random(3);
  Bytes text;
  while (text.size() < size) {
    const std::string& w = words[random() % 10];
    text.insert(text.end(), w.begin(), w.end());
  }
  text.resize(size);
  return text;
}

// Random blocks repeated far apart: what LZ matches and a byte model cannot.
Bytes RepeatedNoise(size_t size) {
  std::mt19937 random(4);
  Bytes block(20000);
  for (uint8_t& b : block) b = static_cast<uint8_t>(random());
  Bytes data;
  while (data.size() < size) data.insert(data.end(), block.begin(), block.end());
  data.resize(size);
  return data;
}

// x86-like code that LZ packs far better than a byte model: a random block
// with near calls to a few targets, repeated, so that the copies match once
// the E8E9 filter has made the call targets absolute.
Bytes RepeatedCode(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes block(30000);
  for (uint8_t& b : block) b = static_cast<uint8_t>(random());
  Bytes data;
  while (data.size() < size) data.insert(data.end(), block.begin(), block.end());
  data.resize(size);
  for (size_t i = 0; i + 5 < size; i += 40) {
    data[i] = 0xE8;
    const int32_t relative = int32_t(i % 30000 / 40 % 20) * 0x1000 - int32_t(i) - 5;
    std::memcpy(&data[i + 1], &relative, 4);
  }
  return data;
}

// Prose with `noise` random bytes after each kilobyte: the more noise,
// which both coders must spell out, the smaller PPM's share of the saving.
Bytes ProseInNoise(size_t noise) {
  const Bytes prose = Prose(100000);
  std::mt19937 random(5);
  Bytes data;
  for (size_t at = 0; at < prose.size(); at += 1000) {
    for (size_t i = 0; i < noise; i++) data.push_back(static_cast<uint8_t>(random()));
    data.insert(data.end(), prose.begin() + long(at), prose.begin() + long(at + 1000));
  }
  return data;
}

struct Entry {
  Bytes data;
  bool solid;
};

// Packs the entries with one coder and unpacks them with one decoder, as an
// archive writer and an extraction run do; returns each entry's packed size.
// The decoder starts at entry `decodeFrom`, as one decoding a later solid
// group apart does: it never sees the entries before.
std::vector<size_t> RoundTrip(EntryCoder& coder, const std::vector<Entry>& entries, size_t decodeFrom = 0) {
  MemoryIo io;
  LzDecoder decoder(io);
  EXPECT_TRUE(decoder.AllocateWindow());
  std::vector<size_t> sizes;
  for (size_t i = 0; i < entries.size(); i++) {
    VectorSink packed;
    EXPECT_TRUE(coder.EncodeEntry(entries[i].data.data(), entries[i].data.size(), entries[i].solid, packed));
    sizes.push_back(packed.bytes.size());
    if (i < decodeFrom) continue;
    io.SetInput(packed.bytes);
    io.output.clear();
    decoder.targetSize = int64_t(entries[i].data.size());
    decoder.DecodeEntry(29, entries[i].solid);
    EXPECT_TRUE(io.output == entries[i].data) << "entry " << i;
    EXPECT_EQ(io.inputPos, io.input.size()) << "entry " << i << ": packed bytes left unread";
  }
  return sizes;
}

}  // namespace

TEST(EntryCoder, LevelFivePicksTheSmallerCoderPerEntry) {
  CoderSettings settings;
  settings.level = 5;
  settings.ppmMegabytes = 4;
  EntryCoder coder(settings);
  const Bytes text = Prose(100000);
  const Bytes noise = RepeatedNoise(100000);
  VectorSink sink;
  ASSERT_TRUE(coder.EncodeEntry(text.data(), text.size(), false, sink));
  EXPECT_EQ(coder.ppmEntries, 1u);
  ASSERT_TRUE(coder.EncodeEntry(noise.data(), noise.size(), false, sink));
  EXPECT_EQ(coder.lzEntries, 1u);
  // A solid entry chooses too.
  ASSERT_TRUE(coder.EncodeEntry(text.data(), text.size(), true, sink));
  EXPECT_EQ(coder.ppmEntries, 2u);
}

// PPM decodes far slower than LZ: it must save more than a trifle. With
// 2000 noise bytes a kilobyte it codes about 2 % smaller, with 250 about 18 %.
TEST(EntryCoder, LevelFiveTakesPpmOnlyWhereItSavesEnough) {
  CoderSettings settings;
  settings.level = 5;
  settings.ppmMegabytes = 4;
  EntryCoder coder(settings);
  VectorSink sink;
  const Bytes barely = ProseInNoise(2000);
  ASSERT_TRUE(coder.EncodeEntry(barely.data(), barely.size(), false, sink));
  EXPECT_EQ(coder.lzEntries, 1u);
  const Bytes clearly = ProseInNoise(250);
  ASSERT_TRUE(coder.EncodeEntry(clearly.data(), clearly.size(), false, sink));
  EXPECT_EQ(coder.ppmEntries, 1u);
}

// A solid stream switches between LZ and PPM entries: the decoder keeps one
// window, the LZ distances, tables and filter definitions across PPM
// entries, and the PPM model across LZ entries.
TEST(EntryCoder, SolidStreamSwitchesCoderPerEntry) {
  CoderSettings settings;
  settings.level = 5;
  settings.ppmMegabytes = 4;
  const Bytes code = RepeatedCode(200000, 5);
  const Bytes text = Prose(100000);
  const Bytes tail(text.begin() + 5000, text.begin() + 40000);
  {
    EntryCoder coder(settings);
    const std::vector<size_t> sizes =
        RoundTrip(coder, {{code, false}, {text, true}, {code, true}, {tail, true}, {RepeatedCode(3000, 6), true}});
    EXPECT_EQ(coder.lzEntries, 3u);
    EXPECT_EQ(coder.ppmEntries, 2u);
    EXPECT_GT(coder.LzStats().e8e9Blocks, 2u);
    // The code again, behind the PPM entry: matched against the first copy.
    EXPECT_LT(sizes[2], code.size() / 100);
  }
  {
    EntryCoder coder(settings);
    RoundTrip(coder, {{text, false}, {code, true}, {tail, true}, {text, false}, {code, true}});
    EXPECT_EQ(coder.lzEntries, 2u);
    EXPECT_EQ(coder.ppmEntries, 3u);
  }
  {
    // An entry that is not solid starts a group that must decode apart. A
    // decoder keeps its PPM model across such an entry, so a group that
    // opens with LZ must not go on with an earlier group's model.
    EntryCoder coder(settings);
    RoundTrip(coder, {{text, false}, {code, false}, {tail, true}}, 1);
    EXPECT_EQ(coder.ppmEntries, 2u);
  }
}

TEST(EntryCoder, PpmOnlyAndLowerLevels) {
  const Bytes noise = RepeatedNoise(50000);
  VectorSink sink;
  CoderSettings ppm;
  ppm.ppmOnly = true;
  ppm.level = 5;
  ppm.ppmMegabytes = 1;
  EntryCoder ppmCoder(ppm);
  ASSERT_TRUE(ppmCoder.EncodeEntry(noise.data(), noise.size(), false, sink));
  EXPECT_EQ(ppmCoder.ppmEntries, 1u);
  CoderSettings lz;
  lz.level = 4;
  EntryCoder lzCoder(lz);
  ASSERT_TRUE(lzCoder.EncodeEntry(Prose(1000).data(), 1000, false, sink));
  EXPECT_EQ(lzCoder.lzEntries, 1u);
}

namespace {

// Counts what the coders hand back while they work.
struct ProgressRecorder : PackProgress {
  void BytesPacked(uint64_t bytes) override {
    calls++;
    total += bytes;
  }
  int calls = 0;
  uint64_t total = 0;
};

// The bar of moq a follows the coders: a large entry reports its bytes in
// several steps, with one or several threads, whichever coder packs it,
// and the steps add up to the entry's size.
TEST(EntryCoder, ReportsProgressWhileCoding) {
  const Bytes text = Prose(3 << 20);
  struct Case {
    int level;
    bool ppmOnly;
    int threads;
  };
  for (const Case c : {Case{1, false, 1}, Case{3, false, 4}, Case{3, true, 1}}) {
    CoderSettings settings;
    settings.level = c.level;
    settings.ppmOnly = c.ppmOnly;
    settings.threads = c.threads;
    EntryCoder coder(settings);
    ProgressRecorder progress;
    coder.SetProgress(&progress);
    VectorSink packed;
    ASSERT_TRUE(coder.EncodeEntry(text.data(), text.size(), false, packed));
    EXPECT_EQ(progress.total, text.size()) << "level " << c.level << (c.ppmOnly ? " PPM" : "");
    EXPECT_GT(progress.calls, 2) << "level " << c.level << (c.ppmOnly ? " PPM" : "");
  }
}

}  // namespace
