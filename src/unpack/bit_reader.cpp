/*
 * Fills the buffer from the caller's bytes, cutting them at BufferSize, and resets the read
 * position.
 */
#include "unpack/bit_reader.h"

#include <cstring>

int32_t BitReader::Load(const uint8_t* data, uint32_t length) {
  const uint32_t count = length < static_cast<uint32_t>(BufferSize) ? length : BufferSize;
  if (count > 0) {
    std::memcpy(buffer, data, count);
  }
  Rewind();
  return static_cast<int32_t>(count);
}
