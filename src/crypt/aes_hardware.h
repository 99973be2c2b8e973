// AES-128 CBC decryption on the processor's AES instructions. Callers check
// UseAesInstructions() first; on other processors this is never reached.
#pragma once

#include <cstdint>

#include "crypt/aes_tables.h"

// `roundKeys` prepared for the equivalent inverse cipher; `iv` is updated to
// the last ciphertext block. `output` may be `input`.
void AesDecryptCbcAesNi(const uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize], uint8_t iv[aes::BlockSize],
                        const uint8_t* input, uint32_t blocks, uint8_t* output);
