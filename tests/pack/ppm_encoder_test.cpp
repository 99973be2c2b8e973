#include "pack/ppm_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testlib/lz_stream_writer.h"
#include "testlib/memory_io.h"
#include "unpack/lz_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Words, numbers and punctuation in a skewed mix: text enough for the model
// to build deep contexts, varied enough to fill a small arena.
Bytes MakeText(size_t size, uint32_t seed) {
  static const char* const Words[] = {"the",    "model",   "context", "of",      "arena",   "escape", "symbol",
                                      "and",    "decoder", "window",  "entry",   "solid",   "a",      "frequency",
                                      "state",  "order",   "block",   "header",  "restart", "in",     "to",
                                      "memory", "range",   "count",   "archive", "with"};
  std::mt19937 random(seed);
  Bytes text;
  while (text.size() < size) {
    std::string word = Words[random() % (sizeof(Words) / sizeof(Words[0]))];
    if (random() % 7 == 0) word = std::to_string(random() % 100000);
    if (random() % 11 == 0) word[0] = static_cast<char>(word[0] - 32);
    text.insert(text.end(), word.begin(), word.end());
    text.push_back(random() % 13 == 0 ? '\n' : random() % 9 == 0 ? ',' : ' ');
  }
  text.resize(size);
  return text;
}

Bytes MakeBinary(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) {
    // Records with a counter, some noise and long runs.
    data[i] = (i / 4096) % 3 == 0 ? 0 : (i % 16 < 4 ? static_cast<uint8_t>(i / 16) : static_cast<uint8_t>(random() % 32));
  }
  return data;
}

struct Decoder {
  MemoryIo io;
  std::unique_ptr<LzDecoder> lz = std::make_unique<LzDecoder>(io);

  Bytes Entry(const Bytes& packed, size_t size, bool solid = false) {
    io.SetInput(packed);
    io.output.clear();
    lz->targetSize = static_cast<int64_t>(size);
    lz->DecodeEntry(29, solid);
    return io.output;
  }
};

Bytes Encode(PpmEncoder& encoder, const Bytes& data, bool solid = false) {
  VectorSink sink;
  EXPECT_TRUE(encoder.EncodeEntry(data.data(), data.size(), solid, sink));
  return sink.bytes;
}

}  // namespace

TEST(PpmEncoder, RoundTripsOrdersAndSizes) {
  struct Case {
    uint32_t order, megabytes;
    bool text;
    size_t size;
    uint8_t orderBits;
  };
  const Case cases[] = {
      {2, 1, true, 200000, 0x01},   {3, 1, false, 300000, 0x02}, {6, 64, true, 150000, 0x05},
      {8, 4, false, 100000, 0x07},  {16, 2, true, 120000, 0x0F}, {19, 1, true, 100000, 0x10},
      {64, 256, true, 80000, 0x1F}, {64, 1, false, 60000, 0x1F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << ", " << c.megabytes << " MB");
    const Bytes data = c.text ? MakeText(c.size, c.order) : MakeBinary(c.size, c.order);
    PpmEncoder encoder(c.order, c.megabytes);
    const Bytes packed = Encode(encoder, data);
    ASSERT_GE(packed.size(), 3u);
    EXPECT_EQ(packed[0] & 0xE0, 0xE0);  // PPM, new model, escape byte
    EXPECT_EQ(packed[0] & 0x1F, c.orderBits);
    EXPECT_EQ(packed[1], c.megabytes - 1);
    EXPECT_LT(packed.size(), data.size() / 2);
    Decoder decoder;
    EXPECT_EQ(decoder.Entry(packed, data.size()), data);
  }
}

// A few MB at order 16 in a 1 MB arena: the model restarts several times,
// at the same symbols on both sides.
TEST(PpmEncoder, RestartsWhenTheArenaFillsAndStillRoundTrips) {
  const Bytes data = MakeText(3 << 20, 99);
  PpmEncoder encoder(16, 1);
  const Bytes packed = Encode(encoder, data);
  EXPECT_GE(encoder.Model().restarts, 3u);
  Decoder decoder;
  EXPECT_EQ(decoder.Entry(packed, data.size()), data);
}

// More plain bytes than the window holds: the decoder's runs of bytes stop
// at the window's end and at every flush, and a clipped entry stops at the
// first flush past its size.
TEST(PpmEncoder, TextAcrossTheWindowEnd) {
  const Bytes data = MakeText(LzDecoder::WindowSize + 100000, 11);
  PpmEncoder encoder(2, 1);
  const Bytes packed = Encode(encoder, data);
  Decoder decoder;
  EXPECT_TRUE(decoder.Entry(packed, data.size()) == data);
  Decoder clipped;
  EXPECT_TRUE(clipped.Entry(packed, 1000) == Bytes(data.begin(), data.begin() + 1000));
  EXPECT_LT(clipped.lz->ProducedSize(), static_cast<int64_t>(data.size()));
}

TEST(PpmEncoder, SolidEntriesContinueOneModel) {
  PpmEncoder encoder(8, 2);
  Decoder decoder;
  const Bytes first = MakeText(100000, 1);
  const Bytes second = MakeText(100000, 1);  // the same text: cheap in the continued model
  const Bytes packedFirst = Encode(encoder, first);
  const Bytes packedSecond = Encode(encoder, second, true);
  EXPECT_EQ(packedSecond[0] & 0x20, 0);  // no new model
  EXPECT_LT(packedSecond.size(), packedFirst.size() * 3 / 4);
  EXPECT_EQ(decoder.Entry(packedFirst, first.size()), first);
  EXPECT_EQ(decoder.Entry(packedSecond, second.size(), true), second);
}

// Escape byte values, runs and window copies, and the escape byte in data.
TEST(PpmEncoder, EscapesRunsAndCopies) {
  Bytes data = MakeText(20000, 5);
  data.insert(data.end(), 300, 'x');                    // a run longer than one sub-code 5 covers
  data.insert(data.end(), data.begin() + 100, data.begin() + 900);  // a copy longer than 287
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<uint8_t>(i));  // the escape byte too
  PpmEncoder encoder(4, 1);
  const Bytes packed = Encode(encoder, data);
  EXPECT_GE(encoder.Stats().runs, 1u);
  EXPECT_GE(encoder.Stats().matches, 3u);
  EXPECT_GE(encoder.Stats().literalEscapes, 1u);
  Decoder decoder;
  EXPECT_EQ(decoder.Entry(packed, data.size()), data);
}

TEST(PpmEncoder, PpmThenLzThenPpmInOneEntry) {
  const Bytes head = MakeText(30000, 7);
  const Bytes tail = MakeText(30000, 8);
  PpmEncoder encoder(6, 1);
  encoder.StartBlock(true, 0xFF);
  ASSERT_TRUE(encoder.EncodeBytes(head.data(), head.size(), true));
  ASSERT_TRUE(encoder.EndBlock(0));
  Bytes stream = encoder.Bytes();
  encoder.Bytes().clear();

  // An LZ block whose matches reach back into the PPM bytes, then the code
  // that announces a new block header: the PPM block that goes on.
  LzStreamWriter lz;
  lz.expected = head;
  lz.Tables(LzStreamWriter::FullLengths());
  lz.Literals("LZ in between");
  lz.Match(200, 5000);
  lz.MainSymbol(256);
  lz.bits.Put(1, 1);
  const Bytes lzBytes = lz.Bytes();
  stream.insert(stream.end(), lzBytes.begin(), lzBytes.end());

  encoder.StartBlock(false, -1);
  ASSERT_TRUE(encoder.EncodeBytes(tail.data(), tail.size(), true));
  ASSERT_TRUE(encoder.EndBlock(2));
  stream.insert(stream.end(), encoder.Bytes().begin(), encoder.Bytes().end());

  Bytes expected = lz.expected;
  expected.insert(expected.end(), tail.begin(), tail.end());
  Decoder decoder;
  EXPECT_EQ(decoder.Entry(stream, expected.size()), expected);
}
