// Bit output for the packed LZ stream and for filter records: bits go most
// significant first into each byte, the order in which the extractor peeks
// them. Whole bytes accumulate in a growing buffer that the owner drains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PackedBitWriter {
public:
  // Appends the low `count` bits of `value` (count 0..32), highest first.
  void WriteBits(uint32_t value, unsigned count);
  // Pads with zero bits up to the next byte boundary.
  void AlignToByte();
  uint64_t BitCount() const { return uint64_t(bytes.size()) * 8 + pendingBits; }

  // Complete bytes written so far; a partial byte stays behind until more
  // bits fill it or AlignToByte pads it.
  const uint8_t* Data() const { return bytes.data(); }
  size_t Size() const { return bytes.size(); }
  // Drops the complete bytes (after the owner has handed them on).
  void DiscardBytes() { bytes.clear(); }

private:
  std::vector<uint8_t> bytes;
  uint64_t pending = 0;      // the low pendingBits bits are not yet in bytes
  unsigned pendingBits = 0;  // 0..7 between calls
};
