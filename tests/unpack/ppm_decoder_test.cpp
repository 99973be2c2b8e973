// PPM blocks through the LZ decoder, with streams from moq's PPM encoder
// (the round trips of every order and size are in tests/pack).
#include "unpack/ppm_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "pack/ppm_encoder.h"
#include "testlib/memory_io.h"
#include "unpack/lz_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Session {
  MemoryIo io;
  std::unique_ptr<LzDecoder> decoder = std::make_unique<LzDecoder>(io);

  Bytes Entry(const Bytes& packed, size_t size, bool solid = false) {
    io.SetInput(packed);
    io.output.clear();
    decoder->targetSize = static_cast<int64_t>(size);
    decoder->DecodeEntry(29, solid);
    return io.output;
  }
};

Bytes Text(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes text(size);
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<uint8_t>("etaoin shrdlu\n"[random() % 14]);
  return text;
}

// One block of `data`: header (new model or not, escape byte or -1) and end.
Bytes Block(PpmEncoder& encoder, const Bytes& data, bool newModel, int32_t escape) {
  encoder.StartBlock(newModel, escape);
  EXPECT_TRUE(encoder.EncodeBytes(data.data(), data.size(), false));
  EXPECT_TRUE(encoder.EndBlock(2));
  Bytes packed = encoder.Bytes();
  encoder.Bytes().clear();
  return packed;
}

}  // namespace

TEST(PpmDecoder, FirstBlockMustStartAModel) {
  PpmEncoder encoder(4, 1);
  const Bytes data = Text(1000, 1);
  Bytes packed = Block(encoder, data, true, -1);
  Session s;
  EXPECT_EQ(s.Entry(packed, data.size()), data);
  // The same stream without the new-model bit (and its size byte) in a
  // fresh decoder: nothing to continue, the entry ends at once.
  packed[0] &= ~0x20;
  packed.erase(packed.begin() + 1);
  Session fresh;
  EXPECT_TRUE(fresh.Entry(packed, data.size()).empty());
}

// The escape byte of a header holds for later solid entries; a non-solid
// entry goes back to 2.
TEST(PpmDecoder, EscapeBytePersistsAcrossSolidEntries) {
  PpmEncoder encoder(4, 1);
  Session s;
  Bytes data = Text(3000, 2);
  data[10] = 'Q';
  data[20] = 2;
  EXPECT_EQ(s.Entry(Block(encoder, data, true, 'Q'), data.size()), data);
  EXPECT_EQ(s.Entry(Block(encoder, data, false, -1), data.size(), true), data);
  PpmEncoder fresh(4, 1);  // its escape is 2, as the decoder's after a non-solid start
  EXPECT_EQ(s.Entry(Block(fresh, data, true, -1), data.size()), data);
}

// All 256 byte values first: the order-0 context escapes to, and codes from,
// its full set of symbols.
TEST(PpmDecoder, AllByteValuesAtOrderZero) {
  Bytes data;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 256; ++i) data.push_back(static_cast<uint8_t>((i * 97 + round) & 0xFF));
  PpmEncoder encoder(2, 1);
  Session s;
  EXPECT_EQ(s.Entry(Block(encoder, data, true, 0x41), data.size()), data);
}

// Damaged streams end the entry early, or decode garbage, never outside
// memory; afterwards the decoder decodes a sound entry again.
TEST(PpmDecoder, DamagedStreamsEndCleanly) {
  PpmEncoder encoder(8, 1);
  const Bytes data = Text(20000, 3);
  const Bytes packed = Block(encoder, data, true, 0xFE);
  Session s;
  std::mt19937 random(5);
  for (int trial = 0; trial < 40; ++trial) {
    Bytes damaged = packed;
    if (trial % 2 == 0) {
      damaged.resize(4 + random() % (packed.size() - 4));
    } else {
      for (int k = 0; k < 3; ++k) damaged[4 + random() % (damaged.size() - 4)] ^= static_cast<uint8_t>(1 + random() % 255);
    }
    const Bytes out = s.Entry(damaged, data.size());
    EXPECT_LE(out.size(), data.size());
  }
  EXPECT_EQ(s.Entry(packed, data.size()), data);
}

// A header with order 1 frees the model: a later header that continues it
// has nothing to continue.
TEST(PpmDecoder, OrderOneFreesTheModel) {
  PpmEncoder encoder(4, 1);
  const Bytes data = Text(500, 4);
  Session s;
  EXPECT_EQ(s.Entry(Block(encoder, data, true, -1), data.size()), data);
  EXPECT_TRUE(s.Entry(Bytes{0xA0, 0x00, 0, 0, 0, 0}, 10).empty());  // order bits 0: order 1
  EXPECT_TRUE(s.Entry(Block(encoder, data, false, -1), data.size()).empty());
}
