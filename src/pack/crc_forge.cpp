// Solves for the free bits by Gaussian elimination: flipping one data bit
// changes the CRC by a fixed pattern whatever the other bits are, so the
// required change is a XOR of some of those patterns.
#include "pack/crc_forge.h"

#include "support/crc32.h"

namespace {

constexpr uint32_t MaxFreeBytes = 8;

uint8_t XorOf(const uint8_t* data, uint32_t length) {
  uint8_t x = 0;
  for (uint32_t i = 0; i < length; i++) x ^= data[i];
  return x;
}

}  // namespace

bool ForgeCrc32(uint8_t* data, uint32_t length, uint32_t offset, uint32_t count, uint32_t crc,
                bool zeroXor) {
  if (count == 0 || count > MaxFreeBytes || offset > length || length - offset < count)
    return false;
  // Each vector holds the CRC change in bits 0..31 and the XOR change in 32..39.
  const uint32_t current = Crc32Of(data, length);
  uint64_t basis[40] = {};
  uint64_t basisBits[40] = {};  // which free bits make up each basis vector
  for (uint32_t bit = 0; bit < 8 * count; bit++) {
    uint8_t& byte = data[offset + bit / 8];
    byte ^= uint8_t(1u << (bit % 8));
    uint64_t v = uint64_t(Crc32Of(data, length) ^ current);
    byte ^= uint8_t(1u << (bit % 8));
    if (zeroXor) v |= uint64_t(1u << (bit % 8)) << 32;
    uint64_t combo = uint64_t(1) << bit;
    for (int pivot = 39; pivot >= 0 && v != 0; pivot--) {
      if (((v >> pivot) & 1) == 0) continue;
      if (basis[pivot] == 0) {
        basis[pivot] = v;
        basisBits[pivot] = combo;
        break;
      }
      v ^= basis[pivot];
      combo ^= basisBits[pivot];
    }
  }
  uint64_t want = uint64_t(current ^ crc);
  if (zeroXor) want |= uint64_t(XorOf(data, length)) << 32;
  uint64_t flips = 0;
  for (int pivot = 39; pivot >= 0; pivot--) {
    if (((want >> pivot) & 1) == 0) continue;
    if (basis[pivot] == 0) return false;
    want ^= basis[pivot];
    flips ^= basisBits[pivot];
  }
  for (uint32_t bit = 0; bit < 8 * count; bit++)
    if ((flips >> bit) & 1) data[offset + bit / 8] ^= uint8_t(1u << (bit % 8));
  return true;
}
