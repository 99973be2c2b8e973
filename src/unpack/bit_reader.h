// Bit input over a byte buffer, most significant bit of each byte first.
//
// The reader does no bounds checking of its own on the stream: its owner
// keeps `bytePos` a safe distance before the end of the valid bytes and
// refills in time. What the reader does guarantee is that no position, however
// far a hostile stream has pushed it, makes a look-ahead leave the buffer:
// positions past the buffer read its zeroed spare tail instead.
#pragma once

#include <cstdint>

class BitReader {
public:
  static constexpr int32_t BufferSize = 32768;
  // PeekBits16 reads three bytes from a position clamped to BufferSize;
  // the LZ decoder's hot loop loads up to 26 bytes past the valid input.
  static constexpr int32_t SpareBytes = 32;

  uint8_t buffer[BufferSize + SpareBytes] = {};
  // Index of the current byte; may run past the buffer on damaged input.
  int32_t bytePos = 0;
  // Bits of the current byte already consumed, 0..7.
  int32_t bitPos = 0;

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
    const uint8_t* p = buffer + pos;
    const uint32_t bits = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (bits >> (8 - bitPos)) & 0xFFFF;
  }

  void SkipBits(uint32_t count) {
    const uint32_t total = static_cast<uint32_t>(bitPos) + count;
    bytePos += static_cast<int32_t>(total >> 3);
    bitPos = static_cast<int32_t>(total & 7);
  }

  // The next `count` bits (0..16) as a number, consumed.
  uint32_t ReadBits(uint32_t count) {
    const uint32_t value = PeekBits16() >> (16 - count);
    SkipBits(count);
    return value;
  }

  // Copies up to BufferSize bytes to the start of the buffer and rewinds.
  // Returns the number of bytes copied.
  int32_t Load(const uint8_t* data, uint32_t length);
};
