// The cache of derived keys finds an entry by a fingerprint of its
// password: the password itself is nowhere in it, and a wipe leaves no key.
#include "crypt/key_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

const uint8_t Salt[KdfSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};

// Scans the raw bytes of the cache object for the needle, so it only sees data held inside the
// object itself.
bool Holds(const KeyCache& cache, const void* needle, size_t size) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&cache);
  const auto* wanted = static_cast<const uint8_t*>(needle);
  return std::search(bytes, bytes + sizeof cache, wanted, wanted + size) != bytes + sizeof cache;
}

TEST(KeyCache, KeepsKeysButNoPasswordAndWipesThem) {
  KeyCache cache;
  const char password[] = "plain text secret";
  uint8_t key[aes::KeySize], iv[aes::BlockSize];
  // Distinct bytes in key and IV let Holds recognise them inside the cache.
  for (uint8_t i = 0; i < 16; i++) {
    key[i] = uint8_t(0xA0 + i);
    iv[i] = uint8_t(0x50 + i);
  }
  cache.Store(password, Salt, true, key, iv);
  // The password's bytes are not kept; entries are matched by a fingerprint instead.
  EXPECT_FALSE(Holds(cache, password, strlen(password)));
  EXPECT_TRUE(Holds(cache, key, sizeof key));

  uint8_t foundKey[aes::KeySize] = {}, foundIv[aes::BlockSize] = {};
  ASSERT_TRUE(cache.Find(password, Salt, true, foundKey, foundIv));
  EXPECT_EQ(memcmp(foundKey, key, sizeof key), 0);
  EXPECT_EQ(memcmp(foundIv, iv, sizeof iv), 0);
  // Password, salt and the boolean flag all take part in the match, so changing any one of them
  // misses.
  EXPECT_FALSE(cache.Find("plain text secreT", Salt, true, foundKey, foundIv));
  EXPECT_FALSE(cache.Find(password, Salt, false, foundKey, foundIv));
  EXPECT_FALSE(cache.Find(password, nullptr, true, foundKey, foundIv));

  cache.Wipe();
  // After Wipe the key bytes are gone from the object and lookups miss.
  EXPECT_FALSE(Holds(cache, key, sizeof key));
  EXPECT_FALSE(cache.Find(password, Salt, true, foundKey, foundIv));
}

}  // namespace
