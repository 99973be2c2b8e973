#include "pack/bit_writer.h"

void PackedBitWriter::WriteBits(uint32_t value, unsigned count) {
  // pending holds at most 7 bits between calls, so 64 bits take any piece.
  pending = (pending << count) | (value & ((uint64_t(1) << count) - 1));
  pendingBits += count;
  while (pendingBits >= 8) {
    pendingBits -= 8;
    bytes.push_back(uint8_t(pending >> pendingBits));
  }
  pending &= (1u << pendingBits) - 1;
}

void PackedBitWriter::AlignToByte() {
  if (pendingBits != 0) WriteBits(0, 8 - pendingBits);
}
