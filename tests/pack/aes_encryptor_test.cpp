#include "pack/aes_encryptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypt/aes.h"
#include "testlib/crypto_paths.h"

namespace {

using AesEncryptorTest = CryptoPathTest<false, true>;
INSTANTIATE_CRYPTO_PATHS(AesEncryptorTest);

// FIPS-197, Appendix C.1.
constexpr uint8_t Key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                             0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
constexpr uint8_t Plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
constexpr uint8_t Cipher[16] = {0x69, 0xC4, 0xE0, 0xD8, 0x6A, 0x7B, 0x04, 0x30,
                                0xD8, 0xCD, 0xB7, 0x80, 0x70, 0xB4, 0xC5, 0x5A};
constexpr uint8_t ZeroIv[16] = {};

TEST_P(AesEncryptorTest, StandardExampleEncryptsToItsCiphertext) {
  AesEncryptor encryptor;
  encryptor.SetKey(Key, ZeroIv);
  uint8_t block[16];
  memcpy(block, Plain, 16);
  encryptor.EncryptCbc(block, 1);
  EXPECT_EQ(memcmp(block, Cipher, 16), 0);
}

// The chain continues across calls, and the reader's decryption (the other
// path's code entirely) gives the plaintext back.
TEST_P(AesEncryptorTest, ChainsAcrossCallsAndDecryptsBack) {
  std::vector<uint8_t> plain(45 * 16);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = uint8_t(i * 31 + 7);
  std::vector<uint8_t> data = plain;
  AesEncryptor encryptor;
  encryptor.SetKey(Key, Plain);
  encryptor.EncryptCbc(data.data(), 3);
  encryptor.EncryptCbc(data.data() + 48, 42);

  AesContext decryptor;
  AesSetKey(decryptor, 1, Key, Plain);
  AesDecryptCbc(decryptor, data.data(), int32_t(data.size()), data.data());
  EXPECT_EQ(data, plain);
}

}  // namespace
