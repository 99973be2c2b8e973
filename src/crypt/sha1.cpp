// SHA-1 as published (FIPS 180-1): initial values, round functions and
// constants, padding and length encoding are the standard's. The portable
// compression below runs the schedule in a circular 16-word array, which is
// what leaves words 64..79 behind in the block; the instruction path in
// sha1_hardware.cpp stores the same words back.
#include "crypt/sha1.h"

#include "crypt/crypto_instructions.h"
#include "crypt/sha1_hardware.h"
#include "support/byte_order.h"
#include "support/memory.h"

namespace {

// The copy of the input block when `handsOff` is set.
uint8_t Sha1Workspace[64];

inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void PortableTransform(uint32_t state[5], uint8_t* w) {
  uint32_t s[16];
  for (int t = 0; t < 16; t++) s[t] = LoadBig32(w + 4 * t);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; t++) {
    if (t >= 16) s[t & 15] = Rol(s[(t + 13) & 15] ^ s[(t + 8) & 15] ^ s[(t + 2) & 15] ^ s[t & 15], 1);
    uint32_t f;
    if (t < 20) {
      f = ((b & (c ^ d)) ^ d) + 0x5A827999u;
    } else if (t < 40) {
      f = (b ^ c ^ d) + 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (((b | c) & d) | (b & c)) + 0x8F1BBCDCu;
    } else {
      f = (b ^ c ^ d) + 0xCA62C1D6u;
    }
    const uint32_t next = Rol(a, 5) + f + e + s[t & 15];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  for (int k = 0; k < 16; k++) StoreLittle32(w + 4 * k, s[k]);
}

}  // namespace

void Sha1Init(Sha1Context& ctx) {
  ctx.state[0] = 0x67452301u;
  ctx.state[1] = 0xEFCDAB89u;
  ctx.state[2] = 0x98BADCFEu;
  ctx.state[3] = 0x10325476u;
  ctx.state[4] = 0xC3D2E1F0u;
  ctx.bitCountLow = 0;
  ctx.bitCountHigh = 0;
}

void Sha1Transform(uint32_t state[5], uint8_t block[64], bool handsOff) {
  uint8_t* w = block;
  if (handsOff) {
    memcpy(Sha1Workspace, block, 64);
    w = Sha1Workspace;
  }
  if (UseShaInstructions()) {
    Sha1TransformSha(state, w);
  } else {
    PortableTransform(state, w);
  }
}

void Sha1UpdateBlocks(Sha1Context& ctx, uint8_t* data, uint32_t length, bool handsOff) {
  uint32_t pending = (ctx.bitCountLow >> 3) & 63;
  const uint32_t low = ctx.bitCountLow + (length << 3);
  if (low < ctx.bitCountLow) ctx.bitCountHigh++;
  ctx.bitCountLow = low;
  ctx.bitCountHigh += length >> 29;

  uint32_t offset = 0;
  if (pending + length >= 64) {
    offset = 64 - pending;
    memcpy(ctx.buffer + pending, data, offset);
    Sha1Transform(ctx.state, ctx.buffer, handsOff);
    // Straight from the caller's bytes: without handsOff these blocks are
    // altered, and the key derivation of the older version depends on it.
    for (; offset + 63 < length; offset += 64) Sha1Transform(ctx.state, data + offset, handsOff);
    pending = 0;
  }
  if (length > offset) memcpy(ctx.buffer + pending, data + offset, length - offset);
}

void Sha1Final(Sha1Context& ctx, uint32_t digest[5], bool handsOff) {
  uint8_t count[8];
  for (int i = 0; i < 4; i++) {
    count[i] = uint8_t(ctx.bitCountHigh >> (24 - 8 * i));
    count[4 + i] = uint8_t(ctx.bitCountLow >> (24 - 8 * i));
  }
  uint8_t pad = 0x80;
  Sha1Update(ctx, &pad, 1, handsOff);
  while ((ctx.bitCountLow & 0x1F8) != 0x1C0) {
    pad = 0;
    Sha1Update(ctx, &pad, 1, handsOff);
  }
  Sha1Update(ctx, count, 8, handsOff);
  for (int i = 0; i < 5; i++) digest[i] = ctx.state[i];

  MemWipe(ctx.buffer, sizeof ctx.buffer);
  MemWipe(ctx.state, sizeof ctx.state);
  ctx.bitCountLow = 0;
  ctx.bitCountHigh = 0;
  // Leaves no copy of the last input block in the shared workspace.
  if (handsOff) Sha1Transform(ctx.state, ctx.buffer, true);
}

void Sha1DigestBytes(const uint32_t digest[5], uint8_t out[20]) {
  for (int i = 0; i < 5; i++) StoreBig32(out + 4 * i, digest[i]);
}
