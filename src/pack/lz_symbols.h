// The LZ encoder's view of its symbols: how lengths and distances map to
// slots, the tokens the parsers produce, symbol counts, code lengths built
// from them, and the prices (code lengths in 1/16 bit) that the parsers
// weigh their choices with. Shared by the parsers and the block writer.
#pragma once

#include "format/lz_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The longest recent-distance match, and a new-distance one before the
// far-distance bonus.
inline constexpr uint32_t MaxRecentMatch = LengthBase[27] + (1u << LengthBits[27]) - 1 + RecentMatchMinLength;
inline constexpr uint32_t MaxNewMatch = MaxRecentMatch - RecentMatchMinLength + NewMatchMinLength;
// One short of the longest the format can express: a step of MaxLzMatch
// bytes can end exactly where the decoder's unwritten output begins while a
// filter holds that output back, and a decoder that flushes when fewer than
// MaxLzMatch bytes are left ahead (ours keeps one more) then takes the full
// window for an empty one and overwrites the held-back block.
inline constexpr uint32_t MaxMatch = MaxLzMatch - 1;
static_assert(MaxRecentMatch == 257 && MaxNewMatch == 258);

// The decoder's recent distances after a match at `distance` coded as
// recent distance `index` (0..3); a new distance is index 3, which drops
// the oldest.
inline constexpr int NewDistanceIndex = 3;
inline void PromoteRecent(uint32_t (&recent)[4], int index, uint32_t distance) {
  for (int k = index; k > 0; k--) recent[k] = recent[k - 1];
  recent[0] = distance;
}

// The inverse of the length and short-distance tables: the slot of a value.
struct SlotTables {
  uint8_t lengthSlot[256];
  uint8_t shortSlot[256];
};

constexpr SlotTables MakeTables() {
  SlotTables t{};
  for (int s = 0; s < 28; s++) {
    for (int v = LengthBase[s]; v < LengthBase[s] + (1 << LengthBits[s]); v++) t.lengthSlot[v] = uint8_t(s);
  }
  for (int s = 0; s < 8; s++) {
    for (int v = ShortDistanceBase[s]; v < ShortDistanceBase[s] + (1 << ShortDistanceBits[s]); v++) {
      t.shortSlot[v] = uint8_t(s);
    }
  }
  return t;
}

inline constexpr SlotTables Tables = MakeTables();

// Slot of distance - 1.
inline uint32_t DistanceSlot(uint32_t value) {
  if (value < 4) return value;
  if (value < 0x20000) {
    uint32_t top = 31 - uint32_t(__builtin_clz(value));
    return 2 * top + ((value >> (top - 1)) & 1);
  }
  if (value < 0x100000) return 34 + ((value - 0x20000) >> 16);
  return 48 + ((value - 0x100000) >> 18);
}

inline uint32_t DistanceBonus(uint32_t distance) {
  return (distance >= 0x2000 ? 1 : 0) + (distance >= 0x40000 ? 1 : 0);
}

// One parsed step. For new matches extra is the length's extra value; for
// recent-distance matches it is the length; for filter records distance is
// the record's offset in the record pool and extra its size.
struct Token {
  uint16_t symbol;
  uint16_t extra;
  uint32_t distance;
};

struct Histograms {
  uint32_t main[MainSymbols];
  uint32_t distance[DistanceSymbols];
  uint32_t low[LowDistanceSymbols];
  uint32_t repeatLength[RepeatLengthSymbols];

  void Clear() { memset(this, 0, sizeof(*this)); }
  void Add(const Histograms& o) {
    for (uint32_t i = 0; i < MainSymbols; i++) main[i] += o.main[i];
    for (uint32_t i = 0; i < DistanceSymbols; i++) distance[i] += o.distance[i];
    for (uint32_t i = 0; i < LowDistanceSymbols; i++) low[i] += o.low[i];
    for (uint32_t i = 0; i < RepeatLengthSymbols; i++) repeatLength[i] += o.repeatLength[i];
  }
  // Counts a token. withLow: count its low distance bits as a plain
  // low-distance symbol, good enough for the splitter's estimates; the
  // emitter counts the final low-distance symbols (with runs) itself.
  void Count(const Token& t, bool withLow) {
    main[t.symbol]++;
    if (t.symbol >= MatchCode) {
      uint32_t slot = DistanceSlot(t.distance - 1);
      distance[slot]++;
      if (slot >= LowDistanceFirstSlot && withLow) low[(t.distance - 1 - DistanceSlots.base[slot]) & 15]++;
    } else if (t.symbol >= RecentDistanceCode && t.symbol < ShortMatchCode) {
      repeatLength[Tables.lengthSlot[t.extra - 2]]++;
    }
  }
};

struct CodeLengths {
  uint8_t all[TableLengths];
  uint8_t* Main() { return all; }
  uint8_t* Distance() { return all + MainSymbols; }
  uint8_t* Low() { return all + MainSymbols + DistanceSymbols; }
  uint8_t* RepeatLength() { return all + MainSymbols + DistanceSymbols + LowDistanceSymbols; }
};

// Code lengths for the counts of h. With everyCode, unused symbols get long
// codes too, so that a following solid entry can go on with these tables
// whatever it holds.
void BuildLengths(const Histograms& h, CodeLengths& out, bool everyCode = false);

// Prices for the parsers, in 1/16 bit.
struct Prices {
  uint16_t main[MainSymbols];
  uint16_t distance[DistanceSymbols];
  uint16_t low[LowDistanceSymbols];
  uint16_t repeatLength[RepeatLengthSymbols];
  int32_t literalAverage;

  void SetDefaults() {
    for (uint32_t i = 0; i < MainSymbols; i++) main[i] = i < 256 ? 8 * 16 : 9 * 16;
    for (uint32_t i = 0; i < DistanceSymbols; i++) distance[i] = 6 * 16;
    for (uint32_t i = 0; i < LowDistanceSymbols; i++) low[i] = 4 * 16;
    for (uint32_t i = 0; i < RepeatLengthSymbols; i++) repeatLength[i] = 4 * 16;
    main[RecentDistanceCode] = 5 * 16;
    literalAverage = 8 * 16;
  }
  // Symbols without a code get a price a little above the longest code, as
  // the next block will give them one.
  void Update(CodeLengths& lengths, const Histograms& h) {
    auto set = [](uint16_t* price, const uint8_t* len, int n) {
      for (int i = 0; i < n; i++) price[i] = uint16_t((len[i] ? len[i] : 13) * 16);
    };
    set(main, lengths.Main(), MainSymbols);
    set(distance, lengths.Distance(), DistanceSymbols);
    set(low, lengths.Low(), LowDistanceSymbols);
    set(repeatLength, lengths.RepeatLength(), RepeatLengthSymbols);
    uint64_t count = 0, bits = 0;
    for (int i = 0; i < 256; i++) {
      count += h.main[i];
      bits += uint64_t(h.main[i]) * main[i];
    }
    literalAverage = count > 64 ? int32_t(bits / count) : 8 * 16;
  }
};

// The main symbol and extra value that a match takes with a new distance.
inline Token NewMatchToken(uint32_t length, uint32_t distance) {
  if (length == 2) return Token{uint16_t(ShortMatchCode + Tables.shortSlot[distance - 1]), 0, distance};
  uint32_t value = length - 3 - DistanceBonus(distance);
  uint32_t slot = Tables.lengthSlot[value];
  return Token{uint16_t(MatchCode + slot), uint16_t(value - LengthBase[slot]), distance};
}

// True when a new-distance match of this length and distance can be coded.
inline bool NewMatchCodable(uint32_t length, uint32_t distance) {
  uint32_t bonus = DistanceBonus(distance);
  return length == 2 ? distance <= 256 : length >= 3 + bonus && length <= std::min(MaxNewMatch + bonus, MaxMatch);
}
