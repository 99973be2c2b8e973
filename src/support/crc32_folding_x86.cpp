// CRC-32 by folding with carry-less multiplication (PCLMULQDQ). The CRC is
// the remainder of the message polynomial modulo P, and a 128-bit block
// followed by n more bits counts as block * x^n. Multiplying the block's two
// 64-bit halves by x^n mod P (a 33-bit constant) gives a value of the same
// remainder that lines up with the block n bits further on, where it is
// XORed in: four lanes of 16 bytes fold over 64 bytes per step, then into
// one lane, then down to 64 and 32 bits, and a Barrett reduction ends it.
// Everything works in the data's reflected bit order, so the constants are
// reflected too. Needs only SSE2 besides the multiply: the stub runs on
// processors without SSE4.1, and this path is chosen at run time.
#include "support/crc32_paths.h"

#include <immintrin.h>

namespace {

constexpr uint32_t Reflect32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; i++) r |= ((v >> i) & 1) << (31 - i);
  return r;
}

// P with its x^32 term, in the usual order (bit i stands for x^i).
constexpr uint64_t Polynomial = (uint64_t(1) << 32) | Reflect32(Crc32Polynomial);

constexpr uint32_t PowerModP(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; i++) {
    r <<= 1;
    if (r >> 32) r ^= Polynomial;
  }
  return uint32_t(r);
}

// x^n mod P in the reflected order, shifted left by one so that a 64x33-bit
// product lands where the reflected data expects it.
constexpr uint64_t Fold(int n) { return uint64_t(Reflect32(PowerModP(n))) << 1; }

// Barrett reduction: P and floor(x^64 / P), both 33 bits, reflected.
constexpr uint64_t Reflect33(uint64_t v) { return uint64_t(Reflect32(uint32_t(v >> 1))) | (v & 1) << 32; }

constexpr uint64_t QuotientX64() {
  uint64_t remainder = 0, quotient = 0;  // long division of x^64 by P, one bit at a time
  for (int bit = 64; bit >= 0; bit--) {
    remainder = remainder << 1 | (bit == 64 ? 1 : 0);
    quotient <<= 1;
    if (remainder >> 32) {
      remainder ^= Polynomial;
      quotient |= 1;
    }
  }
  return quotient;
}

constexpr int LaneBits = 128;

#define FOLD_INLINE __attribute__((target("pclmul,sse2"), always_inline)) inline

// `lane` * x^n mod P for the two constants of `k` (low half for the low
// 64 bits, high half for the high), plus the block it lands on.
FOLD_INLINE __m128i FoldInto(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
                       next);
}

}  // namespace

// The 32-bit Windows stack is only 4-byte aligned on entry.
__attribute__((target("pclmul,sse2"), force_align_arg_pointer)) uint32_t UpdateCrc32Folded(uint32_t crc,
                                                                                             const uint8_t* data,
                                                                                             size_t length) {
  if (length < 4 * 16) return UpdateCrc32Sliced(crc, data, length);
  const __m128i* in = reinterpret_cast<const __m128i*>(data);
  size_t blocks = length / 16;
  const size_t tail = length % 16;

  __m128i lane0 = _mm_xor_si128(_mm_loadu_si128(in), _mm_cvtsi32_si128(int(crc)));
  __m128i lane1 = _mm_loadu_si128(in + 1);
  __m128i lane2 = _mm_loadu_si128(in + 2);
  __m128i lane3 = _mm_loadu_si128(in + 3);
  in += 4;
  blocks -= 4;

  const __m128i byFour = _mm_set_epi64x(int64_t(Fold(4 * LaneBits - 32)), int64_t(Fold(4 * LaneBits + 32)));
  for (; blocks >= 4; blocks -= 4, in += 4) {
    lane0 = FoldInto(lane0, byFour, _mm_loadu_si128(in));
    lane1 = FoldInto(lane1, byFour, _mm_loadu_si128(in + 1));
    lane2 = FoldInto(lane2, byFour, _mm_loadu_si128(in + 2));
    lane3 = FoldInto(lane3, byFour, _mm_loadu_si128(in + 3));
  }

  const __m128i byOne = _mm_set_epi64x(int64_t(Fold(LaneBits - 32)), int64_t(Fold(LaneBits + 32)));
  __m128i acc = FoldInto(lane0, byOne, lane1);
  acc = FoldInto(acc, byOne, lane2);
  acc = FoldInto(acc, byOne, lane3);
  for (; blocks > 0; blocks--, in++) acc = FoldInto(acc, byOne, _mm_loadu_si128(in));

  // 128 bits to 64: the low half times x^96 onto the high half.
  acc = _mm_xor_si128(_mm_srli_si128(acc, 8), _mm_clmulepi64_si128(acc, byOne, 0x10));
  // 64 bits to 32 (plus the 32 bits they shifted past): the low word times x^64.
  const __m128i lowWords = _mm_setr_epi32(-1, 0, -1, 0);
  const __m128i byHalf = _mm_set_epi64x(0, int64_t(Fold(64)));
  acc = _mm_xor_si128(_mm_srli_si128(acc, 4), _mm_clmulepi64_si128(_mm_and_si128(acc, lowWords), byHalf, 0x00));
  // Barrett: q = (low word * floor(x^64 / P)) truncated, remainder = value - q * P.
  const __m128i barrett = _mm_set_epi64x(int64_t(Reflect33(QuotientX64())), int64_t(Reflect33(Polynomial)));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(acc, lowWords), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, lowWords), barrett, 0x00);
  crc = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(acc, q), 4)));

  return UpdateCrc32Sliced(crc, reinterpret_cast<const uint8_t*>(in), tail);
}
