// CBC encryption with the AES instructions: each block needs the one before,
// so blocks go through the rounds one at a time.
#include "pack/aes_encryptor.h"

#include <immintrin.h>

__attribute__((target("aes,sse2"), force_align_arg_pointer)) void AesEncryptCbcAesNi(
    const uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize], uint8_t chain[aes::BlockSize], uint8_t* data,
    size_t blocks) {
  __m128i key[aes::Rounds + 1];
  for (int r = 0; r <= aes::Rounds; r++) key[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys[r]));
  __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
  __m128i* p = reinterpret_cast<__m128i*>(data);
  for (size_t i = 0; i < blocks; i++) {
    state = _mm_xor_si128(_mm_xor_si128(state, _mm_loadu_si128(p + i)), key[0]);
    for (int r = 1; r < aes::Rounds; r++) state = _mm_aesenc_si128(state, key[r]);
    state = _mm_aesenclast_si128(state, key[aes::Rounds]);
    _mm_storeu_si128(p + i, state);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), state);
}
