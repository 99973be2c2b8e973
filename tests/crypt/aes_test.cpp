/*
 * These tests check CBC decryption through AesSetKey and AesDecryptCbc on each path that
 * INSTANTIATE_CRYPTO_PATHS sets up. AesDecryptCbc returns the number of bytes it decrypted, which
 * counts whole 16-byte blocks only. It leaves ctx.iv at the last ciphertext block it used, so
 * consecutive calls continue one chain.
 */
#include "crypt/aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testlib/aes_example.h"
#include "testlib/crypto_paths.h"

namespace {

using AesTest = CryptoPathTest<false, true>;
INSTANTIATE_CRYPTO_PATHS(AesTest);

using namespace aes_example;

// Deterministic bytes that do not repeat every block, e.g. i=0 gives 1, i=1 gives 74, and i=32
// gives 2338 mod 256 = 34.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 73 + (i >> 5) + 1);
  return v;
}

TEST_P(AesTest, StandardExampleDecryptsToItsPlaintext) {
  AesContext ctx;
  AesSetKey(ctx, 1, Key, ZeroIv);
  uint8_t out[16];
  EXPECT_EQ(AesDecryptCbc(ctx, Cipher, 16, out), 16);
  EXPECT_EQ(memcmp(out, Plain, 16), 0);
  // After the call the IV is the ciphertext block just used, ready to chain into the next call.
  EXPECT_EQ(memcmp(ctx.iv, Cipher, 16), 0);
}

// Each plaintext block is the block cipher's output XOR the ciphertext block
// before it: decrypting block by block with fresh contexts, each keyed with
// the previous ciphertext as IV, must give what one long call gives. 37
// blocks cover the eight-block groups of the instruction path and a rest.
TEST_P(AesTest, OneLongCallChainsLikeSingleBlocks) {
  const std::vector<uint8_t> cipher = Pattern(37 * 16);
  std::vector<uint8_t> whole(cipher.size());
  AesContext ctx;
  AesSetKey(ctx, 1, Key, Plain);
  // Besides the first block, 37 blocks leave a rest after the eight-block groups (37 = 4*8 + 5).
  EXPECT_EQ(AesDecryptCbc(ctx, cipher.data(), int32_t(cipher.size()), whole.data()), int32_t(cipher.size()));
  EXPECT_EQ(memcmp(ctx.iv, cipher.data() + cipher.size() - 16, 16), 0);

  for (size_t b = 0; b < 37; b++) {
    AesContext single;
    AesSetKey(single, 1, Key, b == 0 ? Plain : cipher.data() + 16 * (b - 1));
    uint8_t out[16];
    AesDecryptCbc(single, cipher.data() + 16 * b, 16, out);
    EXPECT_EQ(memcmp(out, whole.data() + 16 * b, 16), 0) << "block " << b;
  }
}

TEST_P(AesTest, CallsContinueTheChainAndInPlaceMatchesSeparate) {
  const std::vector<uint8_t> cipher = Pattern(20 * 16);
  std::vector<uint8_t> once(cipher.size());
  AesContext a;
  AesSetKey(a, 1, Key, ZeroIv);
  AesDecryptCbc(a, cipher.data(), int32_t(cipher.size()), once.data());

  std::vector<uint8_t> inPlace = cipher;
  AesContext b;
  AesSetKey(b, 1, Key, ZeroIv);
  // Steps of 48 bytes are three blocks each, and 320 bytes end in a 32-byte step. Writing output
  // over input needs the ciphertext to be kept for chaining before it is overwritten.
  for (size_t pos = 0; pos < inPlace.size(); pos += 48)
    AesDecryptCbc(b, inPlace.data() + pos, int32_t(std::min<size_t>(48, inPlace.size() - pos)),
                  inPlace.data() + pos);
  EXPECT_EQ(inPlace, once);
}

TEST_P(AesTest, TrailingPartialBlockIsLeftAlone) {
  const std::vector<uint8_t> cipher = Pattern(20);
  std::vector<uint8_t> out(20, 0xEE);
  AesContext ctx;
  AesSetKey(ctx, 1, Key, ZeroIv);
  // Of 20 bytes only one block is decrypted. The 4 bytes after it keep their 0xEE fill, and the IV
  // becomes that one ciphertext block.
  EXPECT_EQ(AesDecryptCbc(ctx, cipher.data(), 20, out.data()), 16);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), std::vector<uint8_t>(4, 0xEE));
  EXPECT_EQ(memcmp(ctx.iv, cipher.data(), 16), 0);

  // A null input, zero length or negative length each return 0 and leave the IV as it was.
  EXPECT_EQ(AesDecryptCbc(ctx, nullptr, 16, out.data()), 0);
  EXPECT_EQ(AesDecryptCbc(ctx, cipher.data(), 0, out.data()), 0);
  EXPECT_EQ(AesDecryptCbc(ctx, cipher.data(), -16, out.data()), 0);
  EXPECT_EQ(memcmp(ctx.iv, cipher.data(), 16), 0);
}

}  // namespace
