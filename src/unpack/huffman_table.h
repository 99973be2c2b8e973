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

// Code length for look-ahead `v` (lowest bit clear) when its prefix has no
// quick entry: the search over the lengths above QuickBits.
uint32_t LongCodeLength(const HuffmanTable& table, uint32_t v);

// The symbol of look-ahead `v` whose code has `length` bits; an index past
// the alphabet gives the first sorted symbol.
inline uint32_t SymbolAt(const HuffmanTable& table, uint32_t v, uint32_t length) {
  const uint32_t index = table.firstIndex[length] + ((v - table.codeLimit[length - 1]) >> (16 - length));
  return table.symbols[index < table.symbolCount ? index : 0];
}

// Decodes one symbol and consumes its code. `Reader` is a BitReader or
// anything with its PeekBits16 and SkipBits.
template <class Reader>
inline uint32_t DecodeSymbol(const HuffmanTable& table, Reader& input) {
  const uint32_t v = input.PeekBits16() & 0xFFFE;
  const uint32_t entry = table.quick[v >> (16 - HuffmanTable::QuickBits)];
  if (entry != 0) {
    input.SkipBits(entry >> 16);
    return entry & 0xFFFF;
  }
  const uint32_t length = LongCodeLength(table, v);
  input.SkipBits(length);
  return SymbolAt(table, v, length);
}
