// CBC decryption with the AES instructions. Unlike encryption, CBC
// decryption has no chain between the block ciphers, so eight blocks go
// through the rounds side by side to hide the instruction latency; the chain
// is applied afterwards from the ciphertext, read again before any plaintext
// of the group is stored, which is what makes decrypting in place safe.
#include "crypt/aes_hardware.h"

#include <immintrin.h>

// The 32-bit Windows stack is only 4-byte aligned on entry.
#define AES_TARGET __attribute__((target("aes,sse2"), force_align_arg_pointer))

namespace {

#define AES_INLINE __attribute__((target("aes,sse2"), always_inline)) inline

// One decryption round on eight blocks, written out so that the blocks stay
// in registers.
AES_INLINE void Round8(__m128i (&b)[8], __m128i key) {
  b[0] = _mm_aesdec_si128(b[0], key);
  b[1] = _mm_aesdec_si128(b[1], key);
  b[2] = _mm_aesdec_si128(b[2], key);
  b[3] = _mm_aesdec_si128(b[3], key);
  b[4] = _mm_aesdec_si128(b[4], key);
  b[5] = _mm_aesdec_si128(b[5], key);
  b[6] = _mm_aesdec_si128(b[6], key);
  b[7] = _mm_aesdec_si128(b[7], key);
}

AES_INLINE void LastRound8(__m128i (&b)[8], __m128i key) {
  b[0] = _mm_aesdeclast_si128(b[0], key);
  b[1] = _mm_aesdeclast_si128(b[1], key);
  b[2] = _mm_aesdeclast_si128(b[2], key);
  b[3] = _mm_aesdeclast_si128(b[3], key);
  b[4] = _mm_aesdeclast_si128(b[4], key);
  b[5] = _mm_aesdeclast_si128(b[5], key);
  b[6] = _mm_aesdeclast_si128(b[6], key);
  b[7] = _mm_aesdeclast_si128(b[7], key);
}

}  // namespace

AES_TARGET void AesDecryptCbcAesNi(const uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize],
                                   uint8_t iv[aes::BlockSize], const uint8_t* input, uint32_t blocks,
                                   uint8_t* output) {
  __m128i key[aes::Rounds + 1];
  for (int r = 0; r <= aes::Rounds; r++) key[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys[r]));
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  const __m128i* in = reinterpret_cast<const __m128i*>(input);
  __m128i* out = reinterpret_cast<__m128i*>(output);

  uint32_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    __m128i b[8];
    for (int k = 0; k < 8; k++) b[k] = _mm_xor_si128(_mm_loadu_si128(in + i + k), key[aes::Rounds]);
    for (int r = aes::Rounds - 1; r >= 1; r--) Round8(b, key[r]);
    LastRound8(b, key[0]);
    // The ciphertext is read again for the chain before any plaintext is
    // stored over it.
    __m128i previous = chain;
    chain = _mm_loadu_si128(in + i + 7);
    for (int k = 0; k < 8; k++) {
      const __m128i cipher = k == 0 ? previous : _mm_loadu_si128(in + i + k - 1);
      b[k] = _mm_xor_si128(b[k], cipher);
    }
    for (int k = 0; k < 8; k++) _mm_storeu_si128(out + i + k, b[k]);
  }
  for (; i < blocks; i++) {
    const __m128i cipher = _mm_loadu_si128(in + i);
    __m128i state = _mm_xor_si128(cipher, key[aes::Rounds]);
    for (int r = aes::Rounds - 1; r >= 1; r--) state = _mm_aesdec_si128(state, key[r]);
    _mm_storeu_si128(out + i, _mm_xor_si128(_mm_aesdeclast_si128(state, key[0]), chain));
    chain = cipher;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), chain);
}
