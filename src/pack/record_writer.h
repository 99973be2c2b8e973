// Builds the bytes of one block header: the 7 common bytes, then the
// fields in order; Finish fills in `headSize` and `headCrc`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class HeaderBuilder {
public:
  HeaderBuilder(uint8_t headType, uint16_t flags);

  void Put8(uint8_t value) { bytes_.push_back(value); }
  void Put16(uint16_t value);
  void Put32(uint32_t value);
  void PutBytes(const void* data, size_t size);

  // Completes the header. `crcEnd` limits the CRC to the bytes before that
  // offset (entries with EntryCommentFlag); 0 means the whole header.
  // False when the header does not fit its 16-bit size.
  bool Finish(size_t crcEnd = 0);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

private:
  std::vector<uint8_t> bytes_;
};
