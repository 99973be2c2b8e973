// AES-128 decryption in CBC mode. A context is keyed once per encrypted
// entry or header, then carries its chaining value across any number of
// AesDecryptCbc calls, which must follow the order of the data.
#pragma once

#include <cstdint>

#include "crypt/aes_tables.h"

struct AesContext {
  // 1 when the round keys are prepared for decryption.
  int32_t decrypting = 0;
  // The IV at first, then the last ciphertext block processed.
  uint8_t iv[aes::BlockSize] = {};
  // With `decrypting`, rounds 1..9 are transformed by InvMixColumns for the
  // equivalent inverse cipher.
  uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize] = {};
};

void AesSetKey(AesContext& ctx, int32_t decrypting, const uint8_t key[aes::KeySize],
               const uint8_t iv[aes::BlockSize]);

// Decrypts the whole 16-byte blocks of `length` bytes and returns their byte
// count; a trailing part is neither decrypted nor written. Every ciphertext
// block is read before its plaintext is stored, so `output` may be `input`.
// Nothing happens for a null input or a length of 0 or less.
int32_t AesDecryptCbc(AesContext& ctx, const uint8_t* input, int32_t length, uint8_t* output);

// Zeroes the round keys and the chaining value.
void AesWipe(AesContext& ctx);
