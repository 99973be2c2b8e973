// Bit input over a byte buffer, most significant bit of each byte first.
//
// The reader does no bounds checking of its own on the stream: its owner
// keeps `bytePos` a safe distance before the end of the valid bytes and
// refills in time. What the reader does guarantee is that no position, however
// far a hostile stream has pushed it, makes a look-ahead leave the buffer:
// positions past the buffer read its zeroed spare tail instead.
#pragma once

#include <cstdint>

// Position arithmetic over a byte and a bit position, shared by BitReader
// and the LZ decoder's hot loop, which keeps a copy of the position in
// locals. `Reader` supplies PeekBits16.
template <class Reader>
struct BitPosition {
  // Index of the current byte; may run past the buffer on damaged input.
  int32_t bytePos = 0;
  // Bits of the current byte already consumed, 0..7.
  int32_t bitPos = 0;

  void SkipBits(uint32_t count) {
    const uint32_t total = static_cast<uint32_t>(bitPos) + count;
    bytePos += static_cast<int32_t>(total >> 3);
    bitPos = static_cast<int32_t>(total & 7);
  }

  // The next `count` bits (0..16) as a number, consumed.
  uint32_t ReadBits(uint32_t count) {
    const uint32_t value = static_cast<const Reader*>(this)->PeekBits16() >> (16 - count);
    SkipBits(count);
    return value;
  }
};

class BitReader : public BitPosition<BitReader> {
public:
  static constexpr int32_t BufferSize = 32768;
  // PeekBits16 reads three bytes from a position clamped to BufferSize;
  // the LZ decoder's hot loop reads up to 16 bytes past the valid input.
  static constexpr int32_t SpareBytes = 32;

  uint8_t buffer[BufferSize + SpareBytes] = {};

  // Back to the first bit of the buffer; the contents stay.
  void Rewind() {
    bytePos = 0;
    bitPos = 0;
  }

  // The next 16 bits of the stream, not consumed.
  uint32_t PeekBits16() const {
    uint32_t pos = static_cast<uint32_t>(bytePos);
    if (pos > static_cast<uint32_t>(BufferSize)) {
      pos = BufferSize;
    }
    return PeekBits16At(buffer + pos, bitPos);
  }

  // The 16 bits that start `bitPos` bits into the byte at `p`.
  static uint32_t PeekBits16At(const uint8_t* p, int32_t bitPos) {
    const uint32_t bits = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (bits >> (8 - bitPos)) & 0xFFFF;
  }

  // Copies up to BufferSize bytes to the start of the buffer and rewinds.
  // Returns the number of bytes copied.
  int32_t Load(const uint8_t* data, uint32_t length);
};
