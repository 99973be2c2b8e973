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

void FillQuickTable(HuffmanTable& table) {
  constexpr uint32_t Shift = 16 - HuffmanTable::QuickBits;
  // codeLimit never decreases with the length, so as the prefix grows the
  // length found by the search only grows too.
  uint32_t length = 1;
  uint32_t prefix = 0;
  for (; prefix < (1u << HuffmanTable::QuickBits); ++prefix) {
    const uint32_t v = prefix << Shift;
    while (length <= HuffmanTable::QuickBits && v >= table.codeLimit[length]) {
      ++length;
    }
    if (length > HuffmanTable::QuickBits) {
      break;
    }
    // Every limit up to QuickBits is a multiple of 1 << Shift (or the cap
    // 0xFFFF, above any even value), so all values sharing this prefix get
    // the same length and index.
    table.quick[prefix] = SymbolAt(table, v, length) | (length << 16);
  }
  for (; prefix < (1u << HuffmanTable::QuickBits); ++prefix) {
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
