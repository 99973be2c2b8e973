// Facts of AES-128 shared by the decryption here and the encryption of the
// archive writer: the S-boxes, generated at compile time from arithmetic in
// GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (multiplicative inverse, then the
// affine map with constant 0x63), and the key schedule. The round functions
// of each direction live with that direction.
#pragma once

#include <cstdint>

#include "support/byte_order.h"

namespace aes {

inline constexpr int Rounds = 10;
inline constexpr int BlockSize = 16;
inline constexpr int KeySize = 16;

constexpr uint8_t Xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  for (; b != 0; b >>= 1, a = Xtime(a))
    if (b & 1) product ^= a;
  return product;
}

struct SBoxes {
  uint8_t forward[256];
  uint8_t inverse[256];
};

constexpr SBoxes MakeSBoxes() {
  SBoxes boxes{};
  for (int x = 0; x < 256; x++) {
    // x^254 is the inverse of x (and 0 for 0): 254 = 11111110b.
    uint8_t inverse = 1;
    uint8_t power = uint8_t(x);
    for (int bit = 1; bit < 8; bit++) {
      power = Multiply(power, power);
      inverse = Multiply(inverse, power);
    }
    if (x == 0) inverse = 0;
    uint8_t s = inverse;
    uint8_t rotated = inverse;
    for (int i = 0; i < 4; i++) {
      rotated = uint8_t((rotated << 1) | (rotated >> 7));
      s ^= rotated;
    }
    s ^= 0x63;
    boxes.forward[x] = s;
    boxes.inverse[s] = uint8_t(x);
  }
  return boxes;
}

inline constexpr SBoxes Boxes = MakeSBoxes();
inline constexpr const uint8_t* SBox = Boxes.forward;
inline constexpr const uint8_t* InvSBox = Boxes.inverse;
static_assert(Boxes.forward[0x00] == 0x63 && Boxes.forward[0x01] == 0x7C && Boxes.forward[0x53] == 0xED);
static_assert(Boxes.forward[0xFF] == 0x16 && Boxes.inverse[0x00] == 0x52 && Boxes.inverse[0x63] == 0x00);

// The AES-128 key schedule: round key r is bytes 16r..16r+15 of the 176.
inline void ExpandKey(const uint8_t key[KeySize], uint8_t roundKeys[Rounds + 1][BlockSize]) {
  uint8_t* w = &roundKeys[0][0];
  for (int i = 0; i < KeySize; i++) w[i] = key[i];
  uint8_t rcon = 1;
  for (int i = KeySize; i < (Rounds + 1) * BlockSize; i += 4) {
    uint8_t t[4] = {w[i - 4], w[i - 3], w[i - 2], w[i - 1]};
    if (i % KeySize == 0) {
      const uint8_t first = t[0];
      t[0] = uint8_t(SBox[t[1]] ^ rcon);
      t[1] = SBox[t[2]];
      t[2] = SBox[t[3]];
      t[3] = SBox[first];
      rcon = Xtime(rcon);
    }
    for (int k = 0; k < 4; k++) w[i + k] = uint8_t(w[i - KeySize + k] ^ t[k]);
  }
}

// The table-driven rounds work on the state's columns as big-endian 32-bit
// words (LoadBig32, StoreBig32), both directions.
inline uint32_t Ror(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace aes
