// AES-128 CBC encryption for the archive writer: entry data and headers of
// password-protected archives. The reader's decryption shares only the
// S-boxes and the key schedule with it (crypt/aes_tables.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypt/aes_tables.h"

class AesEncryptor {
public:
  AesEncryptor() = default;
  AesEncryptor(const AesEncryptor&) = delete;
  AesEncryptor& operator=(const AesEncryptor&) = delete;
  ~AesEncryptor();

  // Starts a new chain.
  void SetKey(const uint8_t key[aes::KeySize], const uint8_t iv[aes::BlockSize]);
  // Encrypts `blocks` whole blocks in place, continuing the chain.
  void EncryptCbc(uint8_t* data, size_t blocks);

private:
  uint8_t roundKeys_[aes::Rounds + 1][aes::BlockSize] = {};
  uint8_t chain_[aes::BlockSize] = {};
};

// The instruction path, used when UseAesInstructions() says so.
void AesEncryptCbcAesNi(const uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize], uint8_t chain[aes::BlockSize],
                        uint8_t* data, size_t blocks);
