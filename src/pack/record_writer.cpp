/*
 * Builds a block header in a byte vector: the constructor writes the common bytes with headType
 * and little-endian flags, leaving zeroed slots for the size and the CRC; the Put methods append
 * fields little-endian; Finish, called last, fills both slots.
 */
#include "pack/record_writer.h"

#include "format/block_layout.h"
#include "support/crc32.h"

HeaderBuilder::HeaderBuilder(uint8_t headType, uint16_t flags) {
  bytes_ = {0, 0, headType, uint8_t(flags), uint8_t(flags >> 8), 0, 0};
}

void HeaderBuilder::Put16(uint16_t value) {
  bytes_.push_back(uint8_t(value));
  bytes_.push_back(uint8_t(value >> 8));
}

void HeaderBuilder::Put32(uint32_t value) {
  Put16(uint16_t(value));
  Put16(uint16_t(value >> 16));
}

void HeaderBuilder::PutBytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

bool HeaderBuilder::Finish(size_t crcEnd) {
  if (bytes_.size() > 0xFFFF) return false;
  bytes_[HeadSizeOffset] = uint8_t(bytes_.size());
  bytes_[HeadSizeOffset + 1] = uint8_t(bytes_.size() >> 8);
  const size_t end = crcEnd != 0 && crcEnd < bytes_.size() ? crcEnd : bytes_.size();
  // The CRC starts at the type byte, so it skips its own slot, and only its low 16 bits are
  // stored.
  const uint32_t crc = Crc32Of(bytes_.data() + HeadTypeOffset, uint32_t(end - HeadTypeOffset));
  bytes_[HeadCrcOffset] = uint8_t(crc);
  bytes_[HeadCrcOffset + 1] = uint8_t(crc >> 8);
  return true;
}
