// Facts of the PPM blocks inside the LZ stream that the decoder and the
// encoder must agree on: the block's flag byte, the range coder's bounds
// and the codes that follow the escape byte. The context model itself is
// shared code (unpack/ppm_model.h), not a set of constants.
#pragma once

#include <cstdint>

// The flag byte that opens a PPM block. Its top bit is the LZ block
// header's PpmBlockBit (format/lz_stream.h) seen as a byte.
inline constexpr uint8_t PpmBlockFlag = 0x80;
inline constexpr uint8_t PpmEscapeFlag = 0x40;    // a new escape byte follows
inline constexpr uint8_t PpmNewModelFlag = 0x20;  // arena size and order: a new model
inline constexpr uint8_t PpmOrderBits = 0x1F;

// Orders above 16 are sent in steps of 3, up to 64.
constexpr uint32_t PpmOrderFromFlags(uint32_t flags) {
  const uint32_t order = (flags & PpmOrderBits) + 1;
  return order > 16 ? 16 + (order - 16) * 3 : order;
}
static_assert(PpmOrderFromFlags(0x1F) == 64 && PpmOrderFromFlags(0x10) == 19 && PpmOrderFromFlags(0x0F) == 16);

// Renormalisation keeps the range at least RangeBottom large, so that one
// binary count (range >> 14) is never 0; a byte is shifted out whenever
// the top byte is settled.
inline constexpr uint32_t RangeBottom = 0x8000;
inline constexpr uint32_t RangeTop = 0x1000000;

// What the symbol after the escape byte means. Any code not listed here
// stands for the escape byte itself; PpmLiteralEscape is the one writers use.
inline constexpr uint8_t PpmNewTablesEscape = 0;  // an LZ or PPM block header follows
inline constexpr uint8_t PpmLiteralEscape = 1;
inline constexpr uint8_t PpmEndOfEntryEscape = 2;
inline constexpr uint8_t PpmFilterEscape = 3;      // a filter record follows
inline constexpr uint8_t PpmWindowCopyEscape = 4;  // three distance bytes, then a length
inline constexpr uint8_t PpmByteRunEscape = 5;     // a length: the last byte repeated

// A window copy moves 32..287 bytes from 2..2^24+1 bytes back; a byte run
// repeats the previous byte 4..259 times.
inline constexpr uint32_t PpmCopyMinLength = 32;
inline constexpr uint32_t PpmCopyMaxLength = PpmCopyMinLength + 255;
inline constexpr uint32_t PpmCopyMinDistance = 2;
inline constexpr uint32_t PpmRunMinLength = 4;
inline constexpr uint32_t PpmRunMaxLength = PpmRunMinLength + 255;
