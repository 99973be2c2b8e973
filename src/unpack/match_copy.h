// The copy of an LZ match inside the window, in 8- and 16-byte chunks.
//
// A match may overlap its own output (a distance shorter than the length
// repeats a pattern), and the bytes just past its end are the oldest in the
// window, which a later match may still reach: so no chunk writes outside
// [dst, dst + length), and no chunk reads a byte that this copy has not yet
// written. The caller makes sure that neither range wraps at the window end.
#pragma once

#include <cstdint>
#include <cstring>

namespace match_copy_detail {

template <uint32_t Size>
inline void CopyChunk(uint8_t* dst, const uint8_t* src) {
  uint8_t chunk[Size];
  std::memcpy(chunk, src, Size);
  std::memcpy(dst, chunk, Size);
}

// Copies `length` (at least `Size`) bytes from `lag` bytes back, where
// `lag` is at least `Size` and every byte before `dst` that a chunk reads
// is one `lag` back of a byte the copy writes: each chunk then reads only
// bytes already in place. The last chunk ends exactly at the end and may
// overlap the one before.
template <uint32_t Size>
inline void CopyChunks(uint8_t* dst, uint32_t length, uint32_t lag) {
  uint32_t i = 0;
  for (; i + Size <= length; i += Size) {
    CopyChunk<Size>(dst + i, dst + i - lag);
  }
  if (i < length) {
    CopyChunk<Size>(dst + length - Size, dst + length - Size - lag);
  }
}

// For a distance d below 8: the smallest multiple of d that is 8 or more.
// The output repeats with that period too, so 8-byte chunks can copy from
// that far back once the first period is written.
inline constexpr uint8_t ShortPeriod[8] = {0, 8, 8, 9, 8, 10, 12, 14};

}  // namespace match_copy_detail

// Writes `length` bytes at `dst`, each a copy of the byte `distance` before
// it. A distance of 0 leaves the bytes as they are.
inline void CopyMatchBytes(uint8_t* dst, uint32_t length, uint32_t distance) {
  using namespace match_copy_detail;
  const uint8_t* const src = dst - distance;
  if (distance >= 8) {
    // Most matches are short: two chunks, the second ending at the end.
    if (length <= 16) {
      if (length >= 8) {
        CopyChunk<8>(dst, src);
        CopyChunk<8>(dst + length - 8, src + length - 8);
      } else if (length >= 4) {
        CopyChunk<4>(dst, src);
        CopyChunk<4>(dst + length - 4, src + length - 4);
      } else if (length >= 2) {
        CopyChunk<2>(dst, src);
        CopyChunk<2>(dst + length - 2, src + length - 2);
      } else if (length == 1) {
        dst[0] = src[0];
      }
    } else if (distance >= 16) {
      CopyChunks<16>(dst, length, distance);
    } else {
      CopyChunks<8>(dst, length, distance);
    }
    return;
  }
  if (distance <= 1) {
    if (distance == 1 && length != 0) {
      std::memset(dst, src[0], length);
    }
    return;
  }
  // Byte by byte until a whole period is in place (all the way when the
  // rest would not fill a chunk), then chunks from one period back.
  const uint32_t period = ShortPeriod[distance];
  const uint32_t head = length < period + 8 ? length : period;
  for (uint32_t i = 0; i < head; ++i) {
    dst[i] = src[i];
  }
  if (head < length) {
    CopyChunks<8>(dst + period, length - period, period);
  }
}
