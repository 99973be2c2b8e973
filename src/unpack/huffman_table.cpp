#include "unpack/huffman_table.h"

#include <cassert>
#include <cstring>

void HuffmanTable::Clear() {
  symbolCount = 0;
  std::memset(codeLimit, 0, sizeof(codeLimit));
  std::memset(firstIndex, 0, sizeof(firstIndex));
  std::memset(symbols, 0, sizeof(symbols));
  std::memset(quick, 0, sizeof(quick));
}

namespace {

// Gives every prefix the length and symbol that the search finds for it.
// The codes of one length L take the prefixes from codeLimit[L - 1] to
// codeLimit[L]; codeLimit never decreases, so these ranges follow each
// other. A limit up to QuickBits is a multiple of 1 << (16 - L) (or the cap
// 0xFFFF, above any prefix), so each code of length L covers a whole run of
// 1 << (QuickBits - L) prefixes from its range's start; only the range's end
// may cut a run short.
void FillQuickTable(HuffmanTable& table) {
  constexpr uint32_t Shift = 16 - HuffmanTable::QuickBits;
  constexpr uint32_t Prefixes = 1u << HuffmanTable::QuickBits;
  uint32_t prefix = 0;
  for (uint32_t length = 1; length <= HuffmanTable::QuickBits; ++length) {
    uint32_t end = (table.codeLimit[length] + (1u << Shift) - 1) >> Shift;
    end = end < Prefixes ? end : Prefixes;
    const uint32_t run = 1u << (HuffmanTable::QuickBits - length);
    while (prefix < end) {
      const uint32_t entry = SymbolAt(table, prefix << Shift, length) | (length << 16);
      const uint32_t runEnd = prefix + run < end ? prefix + run : end;
      for (; prefix < runEnd; ++prefix) {
        table.quick[prefix] = entry;
      }
    }
  }
  for (; prefix < Prefixes; ++prefix) {
    table.quick[prefix] = 0;
  }
}

}  // namespace

void BuildHuffmanTable(const uint8_t* lengths, uint32_t count, HuffmanTable& table) {
  assert(count <= HuffmanTable::MaxSymbols);
  uint32_t lengthCount[16] = {};
  for (uint32_t i = 0; i < count; ++i) {
    ++lengthCount[lengths[i] & 15];
  }
  std::memset(table.symbols, 0, sizeof(table.symbols));
  lengthCount[0] = 0;
  table.codeLimit[0] = 0;
  table.firstIndex[0] = 0;
  uint32_t n = 0;
  for (uint32_t length = 1; length < 16; ++length) {
    n = 2 * (n + lengthCount[length]);
    const uint32_t limit = n << (15 - length);
    table.codeLimit[length] = limit > 0xFFFF ? 0xFFFF : limit;
    table.firstIndex[length] = table.firstIndex[length - 1] + lengthCount[length - 1];
  }
  uint32_t next[16];
  std::memcpy(next, table.firstIndex, sizeof(next));
  for (uint32_t symbol = 0; symbol < count; ++symbol) {
    const uint32_t length = lengths[symbol] & 15;
    if (length != 0) {
      table.symbols[next[length]++] = static_cast<uint16_t>(symbol);
    }
  }
  table.symbolCount = count;
  FillQuickTable(table);
}

// The lengths up to QuickBits are already ruled out by the quick table, and
// codeLimit never decreases, so a linear search from there finds the same
// smallest length as any other search order.
uint32_t LongCodeLength(const HuffmanTable& table, uint32_t v) {
  uint32_t length = HuffmanTable::QuickBits + 1;
  while (length < 15 && v >= table.codeLimit[length]) {
    ++length;
  }
  return length;
}
