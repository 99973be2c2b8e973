// Builds bit streams by hand, most significant bit of each byte first, the
// order the decoders read them in.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
public:
  // Appends the low `count` bits of `value` (count 0..32), highest first.
  void Put(uint32_t value, uint32_t count);
  void PutByte(uint8_t value) { Put(value, 8); }
  // Pads with zero bits to the next byte boundary.
  void Align();
  uint64_t BitCount() const { return bitCount; }
  // The bytes written so far; a partial last byte is padded with zeros.
  std::vector<uint8_t> Bytes() const { return bytes; }

private:
  std::vector<uint8_t> bytes;
  uint64_t bitCount = 0;
};
