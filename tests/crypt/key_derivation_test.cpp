#include "crypt/key_derivation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/sha1.h"
#include "testlib/crypto_paths.h"

namespace {

using KeyDerivationTest = CryptoPathTest<true, true>;
INSTANTIATE_CRYPTO_PATHS(KeyDerivationTest);

struct Derived {
  uint8_t key[16];
  uint8_t iv[16];
  bool operator==(const Derived& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

Derived DeriveOf(const std::string& password, const uint8_t* salt, bool v36) {
  Derived d{};
  EXPECT_TRUE(DeriveKeyAndIv(password.c_str(), salt, v36, d.key, d.iv));
  return d;
}

// Every test uses passwords of its own, so that the process-wide cache
// never answers from another test's derivations. The instruction run adds a
// suffix of its own for the same reason.
std::string Unique(const std::string& base) {
  const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
  return base + (test.ends_with("/Portable") ? "" : "#");
}

constexpr uint8_t SaltA[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t SaltB[8] = {1, 2, 3, 4, 5, 6, 7, 9};

// Without a block taken straight from the input, the rounds hash one plain
// stream: (password as UTF-16LE, salt, round number in 3 bytes) repeated.
// That is the standard SHA-1 of the stream, IV byte k the low byte of E of
// the prefix that ends with round 0x4000 * k.
Derived StreamModel(const std::string& asciiPassword, const uint8_t* salt) {
  std::vector<uint8_t> input;
  for (char c : asciiPassword) {
    input.push_back(uint8_t(c));
    input.push_back(0);
  }
  if (salt != nullptr) input.insert(input.end(), salt, salt + 8);
  Derived d{};
  Sha1Context ctx;
  Sha1Init(ctx);
  uint32_t words[5];
  for (uint32_t i = 0; i < 0x40000; i++) {
    std::vector<uint8_t> round = input;
    round.push_back(uint8_t(i));
    round.push_back(uint8_t(i >> 8));
    round.push_back(uint8_t(i >> 16));
    Sha1Update(ctx, round.data(), uint32_t(round.size()), true);
    if (i % 0x4000 == 0) {
      Sha1Context copy = ctx;
      Sha1Final(copy, words, true);
      d.iv[i / 0x4000] = uint8_t(words[4]);
    }
  }
  Sha1Final(ctx, words, true);
  for (int w = 0; w < 4; w++)
    for (int b = 0; b < 4; b++) d.key[4 * w + b] = uint8_t(words[w] >> (8 * b));
  return d;
}

TEST_P(KeyDerivationTest, ShortPasswordsHashOnePlainStreamInBothVersions) {
  const std::string password = Unique("secret");
  const Derived model = StreamModel(password, SaltA);
  EXPECT_EQ(DeriveOf(password, SaltA, true), model);
  EXPECT_EQ(DeriveOf(password, SaltA, false), model);
}

TEST_P(KeyDerivationTest, LongPasswordsDifferBetweenVersions) {
  // 40 units and a salt: 88 bytes per round, so blocks are taken straight
  // from the input buffer, and the older version hashes them altered.
  const std::string password = Unique("a password of forty characters, or so..");
  EXPECT_NE(DeriveOf(password, SaltA, true), DeriveOf(password, SaltA, false));
  EXPECT_EQ(DeriveOf(password, SaltA, true), StreamModel(password, SaltA));
}

TEST_P(KeyDerivationTest, SlotDecryptsWithTheDerivedKey) {
  const std::string password = Unique("slot");
  KeySlot slot;
  DeriveKey(slot, password.c_str(), SaltA, true, false);
  const Derived d = DeriveOf(password, SaltA, true);
  EXPECT_EQ(memcmp(slot.key, d.key, 16), 0);
  EXPECT_EQ(memcmp(slot.iv, d.iv, 16), 0);
  EXPECT_EQ(slot.aes.decrypting, 1);
  EXPECT_EQ(memcmp(slot.aes.iv, d.iv, 16), 0);

  // Neither an empty password nor a version below 29 touches the slot.
  const KeySlot before = slot;
  DeriveKey(slot, "", SaltB, true, false);
  DeriveKey(slot, Unique("other").c_str(), SaltB, true, true);
  EXPECT_EQ(memcmp(&slot, &before, sizeof slot), 0);
}

}  // namespace

// The cache is process-wide and round robin; each step below says whether it
// derives (a miss) or not.
TEST(KeyCache, HitsMissesAndRoundRobinReplacement) {
  uint8_t key[16], iv[16];
  const uint32_t start = KeyDerivationsRun();
  auto derive = [&](const char* password, const uint8_t* salt, bool v36) {
    DeriveKeyAndIv(password, salt, v36, key, iv);
    return KeyDerivationsRun() - start;
  };
  EXPECT_FALSE(DeriveKeyAndIv("", SaltA, true, key, iv));
  EXPECT_EQ(derive("cache-1", SaltA, true), 1u);
  EXPECT_EQ(derive("cache-1", SaltA, true), 1u);   // same password, salt and version: hit
  EXPECT_EQ(derive("cache-1", SaltA, false), 2u);  // other version class
  EXPECT_EQ(derive("cache-1", nullptr, true), 3u);  // no salt
  EXPECT_EQ(derive("cache-1", SaltB, true), 4u);   // other salt
  EXPECT_EQ(derive("cache-1", SaltA, true), 4u);   // four entries: the first is still there
  EXPECT_EQ(derive("cache-2", SaltA, true), 5u);   // the fifth replaces the first...
  EXPECT_EQ(derive("cache-1", SaltA, false), 5u);  // ...not the others
  EXPECT_EQ(derive("cache-1", SaltA, true), 6u);   // so the first is derived again
  WipeKeyCache();                                   // the end of a run
  EXPECT_EQ(derive("cache-1", SaltA, true), 7u);
}
