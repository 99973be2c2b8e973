// The header byte of a filter record, as the LZ and PPM streams announce
// it: which parts the record's body holds, and how long the body is.
#pragma once

#include <cstdint>

// The body starts with a filter number (0: reset all definitions, n: the
// definition n - 1); without it the previous record's definition is used.
inline constexpr uint8_t FilterNumberFlag = 0x80;
// The block starts FilterFarOffset bytes further than the offset sent.
inline constexpr uint8_t FilterFarOffsetFlag = 0x40;
inline constexpr uint32_t FilterFarOffset = 258;
// The body holds the block length; without it the definition's last one.
inline constexpr uint8_t FilterBlockLengthFlag = 0x20;
// The body holds a 7-bit register mask and a value per set bit.
inline constexpr uint8_t FilterRegistersFlag = 0x10;
inline constexpr uint32_t FilterRegisterMaskBits = 7;
// The body ends with user global data for the program.
inline constexpr uint8_t FilterUserDataFlag = 0x08;

// The low three bits give the body length: 1..6 bytes directly, or one
// more byte with the length minus 7, or two with the whole length.
inline constexpr uint8_t FilterBodyLengthMask = 0x07;
inline constexpr uint8_t FilterBodyLengthByte = 6;
inline constexpr uint8_t FilterBodyLengthWord = 7;
inline constexpr uint32_t FilterBodyByteBase = 7;
