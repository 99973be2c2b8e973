// SHA-1 with two departures from the usual interface, both relied on by the
// key derivation and therefore part of the archive format:
//  - every call carries `handsOff`. When it is set, a block is compressed
//    from a copy in the process-wide workspace; when it is clear, whole
//    64-byte blocks taken straight from the caller's data are used as the
//    message schedule in place, and are left holding schedule words 64..79.
//  - the digest comes out as five 32-bit words (A to E), not as bytes.
// One thread hashes at a time: the workspace is shared by every context.
#pragma once

#include <cstdint>
#include <cstring>

struct Sha1Context {
  uint32_t state[5];
  uint32_t bitCountLow;
  uint32_t bitCountHigh;
  uint8_t buffer[64];
};

void Sha1Init(Sha1Context& ctx);
// One compression of `block` into `state`; see above for `handsOff`.
void Sha1Transform(uint32_t state[5], uint8_t block[64], bool handsOff);
// Pads, delivers the digest, then wipes the context (it must be initialised
// again before reuse). With `handsOff` one more compression of the zeroed
// buffer overwrites the workspace.
void Sha1Final(Sha1Context& ctx, uint32_t digest[5], bool handsOff);

// The part of Sha1Update that reaches a compression. Out of line: the key
// derivation calls Sha1Update half a million times with a few bytes, and
// most of those calls only append to the buffer.
void Sha1UpdateBlocks(Sha1Context& ctx, uint8_t* data, uint32_t length, bool handsOff);

inline void Sha1Update(Sha1Context& ctx, uint8_t* data, uint32_t length, bool handsOff) {
  const uint32_t pending = (ctx.bitCountLow >> 3) & 63;
  if (pending + length >= 64) {
    Sha1UpdateBlocks(ctx, data, length, handsOff);
    return;
  }
  const uint32_t low = ctx.bitCountLow + (length << 3);
  if (low < ctx.bitCountLow) ctx.bitCountHigh++;
  ctx.bitCountLow = low;
  ctx.bitCountHigh += length >> 29;
  if (length != 0) memcpy(ctx.buffer + pending, data, length);
}

// The standard 20-byte digest: the words most significant byte first.
void Sha1DigestBytes(const uint32_t digest[5], uint8_t out[20]);
