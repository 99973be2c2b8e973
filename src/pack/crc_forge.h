// Fitting bytes to a required CRC-32. A standard filter program is known to
// the decoder only by its length and CRC-32, so the encoder needs a byte
// string of a given length that has a given CRC-32 (and, for filter
// bytecode, whose bytes XOR to zero so that the first byte is the check byte
// of the rest).
#pragma once

#include <cstdint>

// Changes bytes [offset, offset + count) of `data` so that the CRC-32 of its
// `length` bytes becomes `crc` and, when `zeroXor` is set, the XOR of all its
// bytes becomes 0. The CRC is affine over GF(2) in the data bits, so 4 free
// bytes always reach any CRC; the XOR condition needs at least one more.
// count is at most 8. Returns false (leaving `data` as it was) when the
// chosen bytes cannot satisfy the conditions.
bool ForgeCrc32(uint8_t* data, uint32_t length, uint32_t offset, uint32_t count, uint32_t crc,
                bool zeroXor);
