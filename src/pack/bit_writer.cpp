#include "pack/bit_writer.h"

void PackedBitWriter::WriteBits(uint32_t value, unsigned count) {
  // Feed in pieces of at most 16 bits so that pending (up to 7 bits) plus the
  // piece never overflows 32 bits.
  while (count > 0) {
    unsigned take = count > 16 ? 16 : count;
    count -= take;
    uint32_t piece = (value >> count) & ((1u << take) - 1);
    pending = (pending << take) | piece;
    pendingBits += take;
    while (pendingBits >= 8) {
      pendingBits -= 8;
      bytes.push_back(uint8_t(pending >> pendingBits));
    }
    pending &= (1u << pendingBits) - 1;
  }
}

void PackedBitWriter::AlignToByte() {
  if (pendingBits != 0) WriteBits(0, 8 - pendingBits);
}
