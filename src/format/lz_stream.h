// Facts of the LZ stream (unpack versions 29 and 36) that its decoder and
// its encoder must agree on: the window, the five alphabets, the main-table
// symbol codes, the length and distance tables and the block header bits.
// Both sides include this header and nothing of each other.
#pragma once

#include <cstdint>

// Matches reach back at most this far; every window position is taken
// modulo the size.
inline constexpr uint32_t LzWindowSize = 0x400000;
inline constexpr uint32_t LzWindowMask = LzWindowSize - 1;

// A block header sends the code lengths of four alphabets as one run, in
// this order, coded with a fifth (LengthCodeSymbols) table.
inline constexpr uint32_t MainSymbols = 299;
inline constexpr uint32_t DistanceSymbols = 60;
inline constexpr uint32_t LowDistanceSymbols = 17;
inline constexpr uint32_t RepeatLengthSymbols = 28;
inline constexpr uint32_t TableLengths = MainSymbols + DistanceSymbols + LowDistanceSymbols + RepeatLengthSymbols;
inline constexpr uint32_t LengthCodeSymbols = 20;
inline constexpr uint32_t MaxCodeLength = 15;

// Block header: the first of its 16 bits, byte-aligned, selects PPM; the
// second keeps the previous lengths as the base the new ones are added to.
inline constexpr uint32_t PpmBlockBit = 0x8000;
inline constexpr uint32_t KeepLengthsBit = 0x4000;
// After EndCode, in the next 16 bits: the first set means new tables
// follow in this entry; else the entry ends, and the second set means the
// next solid entry starts with new tables (clear: it keeps these).
inline constexpr uint32_t EndNewTablesBit = 0x8000;
inline constexpr uint32_t EndNextNeedsTablesBit = 0x4000;

// Length-code symbols: 0..15 are a length (added to the previous one,
// modulo 16), the rest are runs of 3..10 or 11..138.
inline constexpr uint32_t RepeatShortRunSymbol = 16;  // the previous length, 3 bits of count
inline constexpr uint32_t RepeatLongRunSymbol = 17;   // the previous length, 7 bits of count
inline constexpr uint32_t ZeroShortRunSymbol = 18;
inline constexpr uint32_t ZeroLongRunSymbol = 19;
inline constexpr uint32_t ShortRunMin = 3;
inline constexpr uint32_t LongRunMin = 11;

// Main-table symbols: below EndCode a literal byte, from MatchCode on a
// match whose length slot is the symbol minus MatchCode.
inline constexpr uint32_t EndCode = 256;             // end of block: new tables or end of entry
inline constexpr uint32_t FilterCode = 257;          // a filter record follows
inline constexpr uint32_t RepeatLastCode = 258;      // the last match again
inline constexpr uint32_t RecentDistanceCode = 259;  // 259..262: one of the four recent distances
inline constexpr uint32_t ShortMatchCode = 263;      // 263..270: two bytes at a short distance
inline constexpr uint32_t MatchCode = 271;           // 271..298: a new distance
inline constexpr uint32_t RecentDistances = ShortMatchCode - RecentDistanceCode;
// Decoders tell the codes apart by ranges in this order.
static_assert(EndCode < FilterCode && FilterCode < RepeatLastCode && RepeatLastCode < RecentDistanceCode &&
              RecentDistanceCode < ShortMatchCode && ShortMatchCode < MatchCode);
static_assert(RecentDistances == 4 && MatchCode + RepeatLengthSymbols == MainSymbols);

// Length slots of new-distance matches (plus 3) and of recent-distance
// matches (plus 2, slot from the repeat-length table).
inline constexpr uint8_t LengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                           24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t LengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr uint32_t NewMatchMinLength = 3;
inline constexpr uint32_t RecentMatchMinLength = 2;
// New-distance matches this far away or further are one byte longer than
// their code says, and one more from the second threshold on.
inline constexpr uint32_t FarDistance = 0x2000;
inline constexpr uint32_t VeryFarDistance = 0x40000;
// The longest match any LZ code can express: the last slot with all extra
// bits set, plus both far-distance bonuses.
inline constexpr uint32_t MaxLzMatch = LengthBase[27] + (1u << LengthBits[27]) - 1 + NewMatchMinLength + 2;
static_assert(MaxLzMatch == 260);

// Two-byte matches (ShortMatchCode): distance slot and extra bits.
inline constexpr uint32_t ShortMatchLength = 2;
inline constexpr uint8_t ShortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t ShortDistanceBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
static_assert(ShortMatchCode + 8 == MatchCode);
static_assert(ShortDistanceBase[7] + (1u << ShortDistanceBits[7]) == 256);

// Distance slots of new-distance matches. From LowDistanceFirstSlot on, the
// low four extra bits come from the low-distance table, whose symbol
// LowDistanceRepeatSymbol repeats the last low value for this and the next
// LowDistanceRepeatCount - 1 distances.
struct DistanceSlotTable {
  uint32_t base[DistanceSymbols];
  uint8_t bits[DistanceSymbols];
};

// Slots per extra-bit count 0..18: four without extra bits, two each for 1
// to 15 bits, fourteen of 16 bits, none of 17 and twelve of 18, so that the
// last slot ends exactly at the window size.
constexpr DistanceSlotTable MakeDistanceSlots() {
  constexpr uint8_t SlotsPerBitCount[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  DistanceSlotTable slots{};
  uint32_t slot = 0;
  uint32_t base = 0;
  for (uint8_t bits = 0; bits < 19; ++bits) {
    for (uint8_t k = 0; k < SlotsPerBitCount[bits]; ++k, ++slot) {
      slots.base[slot] = base;
      slots.bits[slot] = bits;
      base += 1u << bits;
    }
  }
  return slots;
}

inline constexpr DistanceSlotTable DistanceSlots = MakeDistanceSlots();
static_assert(DistanceSlots.base[4] == 4 && DistanceSlots.bits[4] == 1);
static_assert(DistanceSlots.base[10] == 32 && DistanceSlots.bits[10] == 4);
static_assert(DistanceSlots.base[34] == 131072 && DistanceSlots.bits[34] == 16);
static_assert(DistanceSlots.base[48] == 1048576 && DistanceSlots.bits[48] == 18);
static_assert(DistanceSlots.base[59] + (1u << DistanceSlots.bits[59]) == LzWindowSize);

inline constexpr uint32_t LowDistanceFirstSlot = 10;
inline constexpr uint32_t LowDistanceBits = 4;
inline constexpr uint32_t LowDistanceRepeatSymbol = 16;
inline constexpr uint32_t LowDistanceRepeatCount = 16;
static_assert(DistanceSlots.bits[LowDistanceFirstSlot] == LowDistanceBits &&
              DistanceSlots.bits[LowDistanceFirstSlot - 1] < LowDistanceBits);
static_assert(LowDistanceRepeatSymbol + 1 == LowDistanceSymbols);
