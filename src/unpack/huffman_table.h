// Canonical Huffman decoding for the LZ decoder's five alphabets.
//
// A table is described by `codeLimit` (per code length, the end of the
// left-aligned 16-bit code range of all codes of that length or less, capped
// at 0xFFFF), `firstIndex` and the symbols sorted by length and value. No
// check is made that the lengths form a valid prefix code: an incomplete or
// over-subscribed set decodes to whatever the search gives, and every index
// past the last symbol decodes as `symbols[0]`. Damaged streams rely on that
// being deterministic.
//
// On top of that description sits a first-level table indexed by the top
// QuickBits bits. It is filled by running the length search itself, so it
// gives exactly the same symbol and length as the search for every input;
// codes longer than QuickBits fall back to the search.
#pragma once

#include <cstdint>

#include "unpack/bit_reader.h"

struct HuffmanTable {
  static constexpr uint32_t MaxSymbols = 299;
  static constexpr uint32_t QuickBits = 10;

  uint32_t symbolCount = 0;
  uint32_t codeLimit[16] = {};
  uint32_t firstIndex[16] = {};
  uint16_t symbols[MaxSymbols] = {};
  // Symbol in the low 16 bits, code length above; 0 means "longer than
  // QuickBits, search".
  uint32_t quick[1u << QuickBits] = {};

  // Back to the all-zero state of a decoder that has read no block header:
  // every lookup then yields symbol 0 with a 15-bit code.
  void Clear();
};

// Builds `table` from `count` code lengths (only their low 4 bits count).
void BuildHuffmanTable(const uint8_t* lengths, uint32_t count, HuffmanTable& table);

// The search for codes longer than QuickBits; `v` has its lowest bit clear.
uint32_t DecodeLongSymbol(const HuffmanTable& table, BitReader& input, uint32_t v);

// Decodes one symbol and consumes its code.
inline uint32_t DecodeSymbol(const HuffmanTable& table, BitReader& input) {
  const uint32_t v = input.PeekBits16() & 0xFFFE;
  const uint32_t entry = table.quick[v >> (16 - HuffmanTable::QuickBits)];
  if (entry != 0) {
    input.SkipBits(entry >> 16);
    return entry & 0xFFFF;
  }
  return DecodeLongSymbol(table, input, v);
}
