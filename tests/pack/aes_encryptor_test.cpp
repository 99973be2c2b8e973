/*
 * Checks the writer-side AES encryptor: one CBC block of the example matches its ciphertext, and a
 * chain split over two calls decrypts back through the reader's AES context.
 */
#include "pack/aes_encryptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypt/aes.h"
#include "testlib/aes_example.h"
#include "testlib/crypto_paths.h"

namespace {

using AesEncryptorTest = CryptoPathTest<false, true>;
INSTANTIATE_CRYPTO_PATHS(AesEncryptorTest);

using namespace aes_example;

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
  // Starts at byte 48, just after the first call's 3 blocks, so the 45 blocks (720 bytes) decrypt
  // as one chain only if the encryptor carries its chaining state across calls.
  encryptor.EncryptCbc(data.data() + 48, 42);

  AesContext decryptor;
  AesSetKey(decryptor, 1, Key, Plain);
  AesDecryptCbc(decryptor, data.data(), int32_t(data.size()), data.data());
  EXPECT_EQ(data, plain);
}

}  // namespace
