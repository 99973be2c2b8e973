// SHA-1 compression with the SHA extensions. Each group of four rounds takes
// four schedule words in one vector, lane 3 holding the first; the vector of
// group g (g >= 4) is made from those of groups g-4 .. g-1, so four vectors
// in rotation hold the whole circular schedule. After group 19 they hold
// words 64..79, which go back into the block as the portable code leaves them.
#include "crypt/sha1_hardware.h"

#include <immintrin.h>

// The 32-bit Windows stack is only 4-byte aligned on entry.
#define SHA_TARGET __attribute__((target("sha,ssse3,sse4.1"), force_align_arg_pointer))
#define SHA_INLINE __attribute__((target("sha,ssse3,sse4.1"), always_inline)) inline

namespace {

// `e` holds, in lane 3, the E of the group about to run: the raw E for group
// 0, afterwards the A of four rounds back, which sha1nexte rotates.
template <int G>
SHA_INLINE void Group(__m128i& abcd, __m128i& e, __m128i* w) {
  if constexpr (G >= 4) {
    const __m128i mixed = _mm_xor_si128(_mm_sha1msg1_epu32(w[G & 3], w[(G + 1) & 3]), w[(G + 2) & 3]);
    w[G & 3] = _mm_sha1msg2_epu32(mixed, w[(G + 3) & 3]);
  }
  const __m128i ePlusW = G == 0 ? _mm_add_epi32(e, w[0]) : _mm_sha1nexte_epu32(e, w[G & 3]);
  e = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, ePlusW, G / 5);
}

template <int... G>
SHA_INLINE void AllGroups(__m128i& abcd, __m128i& e, __m128i* w) {
  (Group<G>(abcd, e, w), ...);
}

}  // namespace

SHA_TARGET void Sha1TransformSha(uint32_t state[5], uint8_t block[64]) {
  const __m128i reverseBytes = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(int(state[4]), 0, 0, 0);
  const __m128i abcdBefore = abcd;
  const __m128i eBefore = e;

  __m128i w[4];
  for (int i = 0; i < 4; i++)
    w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), reverseBytes);

  AllGroups<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19>(abcd, e, w);

  e = _mm_sha1nexte_epu32(e, eBefore);
  abcd = _mm_add_epi32(abcd, abcdBefore);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = uint32_t(_mm_extract_epi32(e, 3));

  // Schedule words 64..79 in machine order, as the portable code leaves them.
  for (int i = 0; i < 4; i++)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16 * i), _mm_shuffle_epi32(w[i], 0x1B));
}
