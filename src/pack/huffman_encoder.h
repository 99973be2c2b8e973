// Canonical Huffman codes for the encoder side: code lengths from symbol
// counts (limited to a maximum length) and the code values that the
// extractor's canonical assignment expects: shorter codes first, and within
// one length in increasing symbol order.
#pragma once

#include <cstdint>

// Fills lengths[0..count) from freqs. Symbols with count 0 get length 0.
// A single used symbol gets length 1, so that it still has a code to send.
// No length exceeds maxLength (at most 15); count is at most 512.
void BuildCodeLengths(const uint32_t* freqs, int count, int maxLength, uint8_t* lengths);

// Fills codes[0..count) with the canonical code of each symbol of non-zero
// length, right-aligned in the low lengths[s] bits.
void AssignCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes);

// Sum of freqs[s] * lengths[s]: the payload bits of one table's symbols.
uint64_t CodedBits(const uint32_t* freqs, const uint8_t* lengths, int count);
