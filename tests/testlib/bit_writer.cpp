/*
 * Appends bits highest first into the current byte, starting a new zero byte whenever bitCount
 * reaches a multiple of eight.
 */
#include "testlib/bit_writer.h"

void BitWriter::Put(uint32_t value, uint32_t count) {
  for (uint32_t i = count; i > 0; --i) {
    const uint32_t bit = (value >> (i - 1)) & 1;
    if (bitCount % 8 == 0) {
      bytes.push_back(0);
    }
    bytes.back() = static_cast<uint8_t>(bytes.back() | (bit << (7 - bitCount % 8)));
    ++bitCount;
  }
}

void BitWriter::Align() {
  while (bitCount % 8 != 0) {
    Put(0, 1);
  }
}
