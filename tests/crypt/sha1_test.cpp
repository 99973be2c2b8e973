/*
 * These tests check SHA-1 through Sha1Init, Sha1Update and Sha1Final on each path the crypto path
 * instantiation sets up. With handsOff true the caller's data stays untouched. With it false, a
 * whole 64-byte block taken straight from the caller is used as working space and ends up holding
 * its last 16 schedule words; short pieces go through the context's own buffer. A copied context
 * can be finalised for a prefix digest while the original goes on hashing.
 */
#include "crypt/sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testlib/crypto_paths.h"

namespace {

using Sha1Test = CryptoPathTest<true, false>;
INSTANTIATE_CRYPTO_PATHS(Sha1Test);

// The five state words are compared bytewise, so equality means identical words.
struct Digest {
  uint32_t words[5];
  bool operator==(const Digest& other) const { return memcmp(words, other.words, sizeof words) == 0; }
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Data is taken by value, so hashing with handsOff false cannot alter the caller's vector.
Digest HashInPieces(std::vector<uint8_t> data, size_t piece, bool handsOff) {
  Sha1Context ctx;
  Sha1Init(ctx);
  for (size_t pos = 0; pos < data.size(); pos += piece)
    Sha1Update(ctx, data.data() + pos, uint32_t(std::min(piece, data.size() - pos)), handsOff);
  Digest d;
  Sha1Final(ctx, d.words, handsOff);
  return d;
}

// The message schedule of one block written out in full, words 0..79.
std::vector<uint32_t> Schedule(const uint8_t* block) {
  std::vector<uint32_t> w(80);
  // Words 0 to 15 are the block read as big-endian 32-bit words.
  for (int t = 0; t < 16; t++)
    w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 | uint32_t(block[4 * t + 2]) << 8 |
           block[4 * t + 3];
  for (int t = 16; t < 80; t++) {
    const uint32_t x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
    // Each later word is the XOR of four earlier ones rotated left by one bit.
    w[t] = (x << 1) | (x >> 31);
  }
  return w;
}

TEST_P(Sha1Test, StandardMessagesGiveStandardDigestsAndStayUnchanged) {
  struct Case {
    std::string message;
    size_t repeat;
    Digest digest;
  };
  // The well-known SHA-1 test messages, the last one being "a" repeated a million times.
  const Case cases[] = {
      {"abc", 1, {{0xA9993E36u, 0x4706816Au, 0xBA3E2571u, 0x7850C26Cu, 0x9CD0D89Du}}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       1,
       {{0x84983E44u, 0x1C3BD26Eu, 0xBAAE4AA1u, 0xF95129E5u, 0xE54670F1u}}},
      {"a", 1000000, {{0x34AA973Cu, 0xD4C4DAA4u, 0xF61EEB2Bu, 0xDBAD2731u, 0x6534016Fu}}},
  };
  for (const Case& c : cases) {
    std::string text;
    for (size_t i = 0; i < c.repeat; i++) text += c.message;
    const std::vector<uint8_t> original = Bytes(text);
    // Piece sizes 1, 63, 64, 1000 and the whole message cover byte-at-a-time, one short of a
    // block, exactly a block, many blocks, and one call.
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(1000), original.size()}) {
      std::vector<uint8_t> data = original;
      Sha1Context ctx;
      Sha1Init(ctx);
      for (size_t pos = 0; pos < data.size(); pos += piece)
        Sha1Update(ctx, data.data() + pos, uint32_t(std::min(piece, data.size() - pos)), true);
      Digest d;
      Sha1Final(ctx, d.words, true);
      EXPECT_EQ(d, c.digest) << c.message.substr(0, 10) << " in pieces of " << piece;
      EXPECT_EQ(data, original);
    }
  }
  uint8_t bytes[20];
  // Sha1DigestBytes writes the words big-endian: 0xA9 is the top byte of word 0 and 0x9D the low
  // byte of word 4.
  Sha1DigestBytes(cases[0].digest.words, bytes);
  EXPECT_EQ(bytes[0], 0xA9);
  EXPECT_EQ(bytes[19], 0x9D);
}

TEST_P(Sha1Test, WithoutHandsOffWholeBlocksFromTheCallerHoldTheLastScheduleWords) {
  std::vector<uint8_t> data(128);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 37 + 11);
  const std::vector<uint8_t> original = data;
  const Digest standard = HashInPieces(original, 128, true);

  Sha1Context ctx;
  Sha1Init(ctx);
  Sha1Update(ctx, data.data(), 128, false);
  Digest d;
  Sha1Final(ctx, d.words, false);
  EXPECT_EQ(d, standard);

  // The first block went through the context's buffer; the second was used in place.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 64, original.begin()));
  const std::vector<uint32_t> schedule = Schedule(original.data() + 64);
  for (int k = 0; k < 16; k++) {
    const uint8_t* b = data.data() + 64 + 4 * k;
    // The altered words read back little-endian and match schedule words 64 to 79 of the second
    // block.
    const uint32_t word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    EXPECT_EQ(word, schedule[64 + k]) << "word " << k;
  }
}

// Pieces of 63 bytes never hand over a whole block from the caller's data, so everything passes
// through the context's buffer.
TEST_P(Sha1Test, WithoutHandsOffShortPiecesNeverAlterTheCallersData) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i ^ 0x5A);
  const std::vector<uint8_t> original = data;
  EXPECT_EQ(HashInPieces(data, 63, false), HashInPieces(original, 300, true));
  Sha1Context ctx;
  Sha1Init(ctx);
  for (size_t pos = 0; pos < data.size(); pos += 63)
    Sha1Update(ctx, data.data() + pos, uint32_t(std::min<size_t>(63, data.size() - pos)), false);
  EXPECT_EQ(data, original);
}

TEST_P(Sha1Test, FinishingACopyLeavesTheOriginalUsable) {
  std::vector<uint8_t> first = Bytes("abc");
  // The rest is 64 bytes, so the whole message spans two blocks past the three-byte prefix.
  std::vector<uint8_t> rest = Bytes("defghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_=+!");
  Sha1Context ctx;
  Sha1Init(ctx);
  Sha1Update(ctx, first.data(), uint32_t(first.size()), true);
  Sha1Context copy = ctx;
  Digest prefix;
  // Finishing the copy gives the "abc" digest while the original context keeps its state.
  Sha1Final(copy, prefix.words, true);
  EXPECT_EQ(prefix, (Digest{{0xA9993E36u, 0x4706816Au, 0xBA3E2571u, 0x7850C26Cu, 0x9CD0D89Du}}));

  Sha1Update(ctx, rest.data(), uint32_t(rest.size()), true);
  Digest whole;
  Sha1Final(ctx, whole.words, true);
  std::vector<uint8_t> all = first;
  all.insert(all.end(), rest.begin(), rest.end());
  EXPECT_EQ(whole, HashInPieces(all, all.size(), true));
}

}  // namespace
