// Encoder of the LZ stream. The stream is a sequence of blocks, each with
// its own Huffman tables for four alphabets (main 299, distance 60, low
// distance 17, repeat length 28), whose code lengths are sent as one run of
// 404 lengths coded with a fifth, 20-symbol table. Main symbols are
// literals, matches with a new distance (length slot + distance slot), the
// four recent distances, the last match repeated, two-byte matches at short
// distances, end of block and filter records.
//
// The encoder works in three stages per entry: the parser turns bytes into
// tokens while mirroring the decoder's distance state; the block splitter
// groups tokens into blocks where new tables pay; the emitter builds the
// tables and writes the bits. Everything the decoder keeps across entries
// of a solid archive (window, recent distances, last match, code lengths,
// low-distance state, filter definitions) has its mirror here.
#include "pack/lz_encoder.h"

#include "format/lz_stream.h"
#include "pack/bit_writer.h"
#include "pack/filter_encoder.h"
#include "pack/huffman_encoder.h"
#include "pack/match_finder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The longest recent-distance match, and a new-distance one before the
// far-distance bonus.
const uint32_t MaxRecentMatch = LengthBase[27] + (1u << LengthBits[27]) - 1 + RecentMatchMinLength;
const uint32_t MaxNewMatch = MaxRecentMatch - RecentMatchMinLength + NewMatchMinLength;
const uint32_t MaxMatch = MaxLzMatch;
static_assert(MaxRecentMatch == 257 && MaxNewMatch == 258);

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

constexpr SlotTables Tables = MakeTables();

// Slot of distance - 1.
uint32_t DistanceSlot(uint32_t value) {
  if (value < 4) return value;
  if (value < 0x20000) {
    uint32_t top = 31 - uint32_t(__builtin_clz(value));
    return 2 * top + ((value >> (top - 1)) & 1);
  }
  if (value < 0x100000) return 34 + ((value - 0x20000) >> 16);
  return 48 + ((value - 0x100000) >> 18);
}

uint32_t DistanceBonus(uint32_t distance) {
  return (distance >= 0x2000 ? 1 : 0) + (distance >= 0x40000 ? 1 : 0);
}

struct LevelParams {
  int chainDepth;
  uint32_t niceLength;
  int lazySteps;
  uint32_t splitChunk;  // tokens between block-split decisions
  uint32_t hashBits;
  bool shortMatches;
  // After this many literals in a row, search only every fourth position
  // (0: always search): incompressible stretches cost far less, and a match
  // starting in them is found at most three bytes late.
  uint32_t skipAfter;
  // A match this long cuts the chain search short (see MatchFinder).
  uint32_t goodLength;
  // A match this long is taken without looking at later starts.
  uint32_t lazyLength;
};

const LevelParams Levels[5] = {
    {4, 24, 0, 0x8000, 18, false, 32, 0xFFFF, 0xFFFF},
    {12, 48, 1, 0x4000, 19, true, 64, 0xFFFF, 0xFFFF},
    {24, 48, 1, 0x2000, 20, true, 64, 16, 32},
    {96, 192, 2, 0x2000, 20, true, 0, 0xFFFF, 0xFFFF},
    {320, MaxMatch, 2, 0x1000, 20, true, 0, 0xFFFF, 0xFFFF},
};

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

// With everyCode, unused symbols get long codes too, so that a following
// solid entry can go on with these tables whatever it holds.
void BuildLengths(const Histograms& h, CodeLengths& out, bool everyCode = false) {
  auto build = [everyCode](const uint32_t* freqs, int n, uint8_t* lengths) {
    if (!everyCode) {
      BuildCodeLengths(freqs, n, MaxCodeLength, lengths);
      return;
    }
    uint32_t weighted[MainSymbols];
    for (int i = 0; i < n; i++) weighted[i] = freqs[i] ? std::min<uint32_t>(freqs[i], 0x3FFFFFF) * 64 : 1;
    BuildCodeLengths(weighted, n, MaxCodeLength, lengths);
  };
  build(h.main, MainSymbols, out.Main());
  build(h.distance, DistanceSymbols, out.Distance());
  build(h.low, LowDistanceSymbols, out.Low());
  build(h.repeatLength, RepeatLengthSymbols, out.RepeatLength());
}

uint64_t PayloadBits(const Histograms& h, CodeLengths& lengths) {
  return CodedBits(h.main, lengths.Main(), MainSymbols) +
         CodedBits(h.distance, lengths.Distance(), DistanceSymbols) +
         CodedBits(h.low, lengths.Low(), LowDistanceSymbols) +
         CodedBits(h.repeatLength, lengths.RepeatLength(), RepeatLengthSymbols);
}

// True when every symbol used in h has a code in lengths.
bool Codable(const Histograms& h, CodeLengths& lengths) {
  auto check = [](const uint32_t* f, const uint8_t* l, int n) {
    for (int i = 0; i < n; i++) {
      if (f[i] != 0 && l[i] == 0) return false;
    }
    return true;
  };
  return check(h.main, lengths.Main(), MainSymbols) &&
         check(h.distance, lengths.Distance(), DistanceSymbols) &&
         check(h.low, lengths.Low(), LowDistanceSymbols) &&
         check(h.repeatLength, lengths.RepeatLength(), RepeatLengthSymbols);
}

// ---- Table header ----------------------------------------------------------

// One code of the 404-length run: symbol 0..19 and its extra value.
struct LengthOp {
  uint8_t symbol;
  uint8_t extra;
};

// Codes the lengths against base (the previous lengths, or all zero): runs
// of zeros and repeats of the previous length where they are at least three
// long, otherwise the difference to base modulo 16.
int MakeLengthOps(const uint8_t* lengths, const uint8_t* base, LengthOp* ops) {
  int count = 0;
  for (uint32_t i = 0; i < TableLengths;) {
    uint32_t run = 1;
    if (lengths[i] == 0) {
      while (i + run < TableLengths && lengths[i + run] == 0 && run < 138) run++;
      if (run >= 3) {
        ops[count++] = run >= LongRunMin ? LengthOp{ZeroLongRunSymbol, uint8_t(run - LongRunMin)}
                                         : LengthOp{ZeroShortRunSymbol, uint8_t(run - ShortRunMin)};
        i += run;
        continue;
      }
    } else if (i > 0 && lengths[i] == lengths[i - 1] && lengths[i] != base[i]) {
      while (i + run < TableLengths && lengths[i + run] == lengths[i - 1] && run < 138) run++;
      if (run >= 3) {
        ops[count++] = run >= LongRunMin ? LengthOp{RepeatLongRunSymbol, uint8_t(run - LongRunMin)}
                                         : LengthOp{RepeatShortRunSymbol, uint8_t(run - ShortRunMin)};
        i += run;
        continue;
      }
    }
    ops[count++] = {uint8_t((lengths[i] - base[i]) & 15), 0};
    i++;
  }
  return count;
}

uint32_t LengthOpExtraBits(uint8_t symbol) {
  return symbol == RepeatShortRunSymbol || symbol == ZeroShortRunSymbol  ? 3
         : symbol == RepeatLongRunSymbol || symbol == ZeroLongRunSymbol ? 7
                                                                        : 0;
}

// The 20 lengths of the length-code table, 4 bits each; 15 escapes either
// the length 15 (followed by 0) or a run of 3 or more zeros.
void WriteLengthCodeLengths(PackedBitWriter* bits, const uint8_t* lengths, uint64_t* count) {
  for (uint32_t i = 0; i < LengthCodeSymbols;) {
    uint32_t run = 1;
    if (lengths[i] == 0) {
      while (i + run < LengthCodeSymbols && lengths[i + run] == 0 && run < 17) run++;
    }
    if (run >= 3) {
      if (bits) {
        bits->WriteBits(15, 4);
        bits->WriteBits(uint32_t(run - 2), 4);
      }
      *count += 8;
      i += run;
      continue;
    }
    if (bits) bits->WriteBits(lengths[i], 4);
    *count += 4;
    if (lengths[i] == 15) {
      if (bits) bits->WriteBits(0, 4);
      *count += 4;
    }
    i++;
  }
}

// Codes a table header into bits (or only counts it when bits is null).
// Returns its size in bits, not counting the byte alignment before it.
uint64_t WriteTableHeader(PackedBitWriter* bits, const uint8_t* lengths, const uint8_t* base, bool delta) {
  LengthOp ops[TableLengths];
  int opCount = MakeLengthOps(lengths, base, ops);
  uint32_t freqs[LengthCodeSymbols] = {};
  for (int i = 0; i < opCount; i++) freqs[ops[i].symbol]++;
  uint8_t codeLengths[LengthCodeSymbols];
  uint16_t codes[LengthCodeSymbols];
  BuildCodeLengths(freqs, LengthCodeSymbols, MaxCodeLength, codeLengths);
  AssignCanonicalCodes(codeLengths, LengthCodeSymbols, codes);
  uint64_t total = 2;
  if (bits) bits->WriteBits(delta ? 1 : 0, 2);  // LZ block; lengths fresh or as deltas
  WriteLengthCodeLengths(bits, codeLengths, &total);
  for (int i = 0; i < opCount; i++) {
    uint32_t extraBits = LengthOpExtraBits(ops[i].symbol);
    total += codeLengths[ops[i].symbol] + extraBits;
    if (bits) {
      bits->WriteBits(codes[ops[i].symbol], codeLengths[ops[i].symbol]);
      if (extraBits) bits->WriteBits(ops[i].extra, extraBits);
    }
  }
  return total;
}

const uint8_t ZeroLengths[TableLengths] = {};

// Header size when coded the cheaper way.
uint64_t TableHeaderBits(const uint8_t* lengths, const uint8_t* previous) {
  return std::min(WriteTableHeader(nullptr, lengths, ZeroLengths, false),
                  WriteTableHeader(nullptr, lengths, previous, true));
}

// ---- Prices for the parser, in 1/16 bit --------------------------------------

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

// ---- The parse -------------------------------------------------------------
//
// An entry is parsed in segments of SegmentSize bytes, each on its own
// match finder that sees HistorySize bytes before the segment, so that
// segments can be parsed at the same time. A segment's parse never depends
// on another's: each starts from a fixed state (the first from the state
// the previous entry left, later ones from scratch), so the output is the
// same whatever the number of threads. The steps are then turned into
// symbols one after another against the decoder's real state.

const uint32_t SegmentSize = 0x100000;
const uint32_t HistorySize = 0x300000;

struct Choice {
  uint16_t symbol = 0;  // 0 means literal
  uint32_t length = 1;
  uint32_t distance = 0;
  int32_t gain = 0;  // 1/16 bits saved against literals
};

// One step of a segment's parse: a run of literals (symbol 0, length the
// run), or a match with the symbol the parser meant for it: RepeatLastCode, a
// recent distance, or MatchCode for a new distance (short or long).
struct Step {
  uint16_t symbol;
  uint16_t length;
  uint32_t distance;
};

// The decoder state a parse may assume at its start, and its prices.
struct ParseStart {
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  Prices prices;
};

// The main symbol and extra value that a match takes with a new distance.
Token NewMatchToken(uint32_t length, uint32_t distance) {
  if (length == 2) return Token{uint16_t(ShortMatchCode + Tables.shortSlot[distance - 1]), 0, distance};
  uint32_t value = length - 3 - DistanceBonus(distance);
  uint32_t slot = Tables.lengthSlot[value];
  return Token{uint16_t(MatchCode + slot), uint16_t(value - LengthBase[slot]), distance};
}

// True when a new-distance match of this length and distance can be coded.
bool NewMatchCodable(uint32_t length, uint32_t distance) {
  uint32_t bonus = DistanceBonus(distance);
  return length == 2 ? distance <= 256 : length >= 3 + bonus && length <= MaxNewMatch + bonus;
}

class SegmentParser {
public:
  explicit SegmentParser(const LevelParams& params)
      : params(params),
        finder(params.chainDepth, params.niceLength, params.hashBits, params.shortMatches, params.goodLength) {}

  // Parses bytes[historySize, historySize + size); matches may reach back
  // into the history before it.
  void Parse(const uint8_t* bytes, uint32_t historySize, uint32_t size, const ParseStart& start,
             std::vector<Step>& out);

private:
  Choice Evaluate(uint32_t pos);
  int32_t NewMatchCost(uint32_t length, uint32_t distance) const;
  int32_t RecentMatchCost(int index, uint32_t length) const;
  void Take(uint32_t pos, const Choice& c);
  void Count(const Token& t);

  LevelParams params;
  MatchFinder finder;
  Prices prices;
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint32_t insertedUpTo = 0;
  uint32_t end = 0;
  Histograms counts;  // tokens since the prices were last set
  uint32_t counted = 0;
  std::vector<Step>* steps = nullptr;
};

int32_t SegmentParser::NewMatchCost(uint32_t length, uint32_t distance) const {
  uint32_t lengthValue = length - 3 - DistanceBonus(distance);
  uint32_t lengthSlot = Tables.lengthSlot[lengthValue];
  uint32_t slot = DistanceSlot(distance - 1);
  uint32_t b = DistanceSlots.bits[slot];
  int32_t cost = prices.main[MatchCode + lengthSlot] + LengthBits[lengthSlot] * 16 + prices.distance[slot];
  if (slot >= 10) {
    cost += (b > 4 ? b - 4 : 0) * 16 + prices.low[(distance - 1 - DistanceSlots.base[slot]) & 15];
  } else {
    cost += b * 16;
  }
  return cost;
}

int32_t SegmentParser::RecentMatchCost(int index, uint32_t length) const {
  uint32_t slot = Tables.lengthSlot[length - 2];
  return prices.main[RecentDistanceCode + index] + prices.repeatLength[slot] + LengthBits[slot] * 16;
}

Choice SegmentParser::Evaluate(uint32_t pos) {
  while (insertedUpTo < pos) finder.Insert(insertedUpTo++);
  Choice best;
  uint32_t maxLength = std::min(MaxMatch, end - pos);
  if (maxLength < 2) return best;
  const int32_t lit = prices.literalAverage;
  // What the covered bytes would cost as literals: their own prices for the
  // first bytes, where short matches are decided, the average beyond.
  int32_t literalPrefix[17];
  literalPrefix[0] = 0;
  for (uint32_t i = 0; i < 16; i++) {
    literalPrefix[i + 1] = literalPrefix[i] + (i < maxLength ? prices.main[finder.At(pos + i)] : lit);
  }
  auto consider = [&](uint16_t symbol, uint32_t length, uint32_t distance, int32_t cost) {
    int32_t covered = length <= 16 ? literalPrefix[length] : literalPrefix[16] + int32_t(length - 16) * lit;
    int32_t gain = covered - cost;
    if (gain > best.gain) best = Choice{symbol, length, distance, gain};
  };
  if (lastLength != 0 && lastLength <= maxLength && finder.Reachable(pos, lastDistance) &&
      finder.MatchLength(pos, lastDistance, lastLength) == lastLength) {
    consider(RepeatLastCode, lastLength, lastDistance, prices.main[RepeatLastCode]);
  }
  for (int i = 0; i < 4; i++) {
    uint32_t d = recent[i];
    if (!finder.Reachable(pos, d)) continue;
    uint32_t len = finder.MatchLength(pos, d, std::min(MaxRecentMatch, maxLength));
    if (len >= 2) consider(uint16_t(RecentDistanceCode + i), len, d, RecentMatchCost(i, len));
  }
  MatchCandidate found[MatchFinder::MaxCandidates];
  int n = finder.Find(pos, maxLength, found);
  for (int i = 0; i < n; i++) {
    uint32_t len = found[i].length, d = found[i].distance;
    uint32_t bonus = DistanceBonus(d);
    if (len >= 3 + bonus) {
      len = std::min(len, MaxNewMatch + bonus);
      consider(MatchCode, len, d, NewMatchCost(len, d));
    } else if (len == 2 && d <= 256) {
      uint32_t slot = Tables.shortSlot[d - 1];
      consider(MatchCode, 2, d, prices.main[ShortMatchCode + slot] + ShortDistanceBits[slot] * 16);
    }
  }
  return best;
}

// Counts a token for the prices, which follow the segment's own statistics
// once it has enough of them.
void SegmentParser::Count(const Token& t) {
  counts.Count(t, true);
  if (++counted < params.splitChunk) return;
  CodeLengths lengths;
  BuildLengths(counts, lengths);
  prices.Update(lengths, counts);
  counts.Clear();
  counted = 0;
}

void SegmentParser::Take(uint32_t pos, const Choice& c) {
  if (c.symbol == 0) {
    if (!steps->empty() && steps->back().symbol == 0 && steps->back().length < 0xFFFF) {
      steps->back().length++;
    } else {
      steps->push_back(Step{0, 1, 0});
    }
    Count(Token{finder.At(pos), 0, 0});
    return;
  }
  steps->push_back(Step{c.symbol, uint16_t(c.length), c.distance});
  if (c.symbol == RepeatLastCode) {
    Count(Token{RepeatLastCode, 0, c.distance});
    return;
  }
  if (c.symbol < ShortMatchCode) {
    int i = c.symbol - RecentDistanceCode;
    for (int k = i; k > 0; k--) recent[k] = recent[k - 1];
    Count(Token{c.symbol, uint16_t(c.length), c.distance});
  } else {
    for (int k = 3; k > 0; k--) recent[k] = recent[k - 1];
    Count(NewMatchToken(c.length, c.distance));
  }
  recent[0] = c.distance;
  lastDistance = c.distance;
  lastLength = c.length;
}

// Lazy matching: a match found at pos is taken only when starting one or two
// bytes later would not save more.
void SegmentParser::Parse(const uint8_t* bytes, uint32_t historySize, uint32_t size, const ParseStart& start,
                          std::vector<Step>& out) {
  if (finder.NeedsRestart(finder.End() + historySize + size)) finder.RestartAt(finder.End());
  finder.StartFresh();
  uint32_t pos = finder.End();
  finder.Append(bytes, historySize + size);
  // The 2- and 3-byte tables reach back 8 KB at most.
  const uint32_t nearHistory = std::min(historySize, 0x2000u);
  finder.InsertFar(pos, pos + historySize - nearHistory);
  insertedUpTo = pos + historySize - nearHistory;
  pos += historySize;
  end = pos + size;
  memcpy(recent, start.recent, sizeof(recent));
  lastDistance = start.lastDistance;
  lastLength = start.lastLength;
  prices = start.prices;
  counts.Clear();
  counted = 0;
  steps = &out;
  out.clear();

  Choice cur;
  bool haveCur = false;
  uint32_t literalRun = 0;
  while (pos < end) {
    if (params.skipAfter != 0 && literalRun >= params.skipAfter && (literalRun & 3) != 0 && !haveCur) {
      // Passed over without a search; still entered in the chains, so that
      // later data can match it.
      Take(pos++, Choice{});
      literalRun++;
      continue;
    }
    if (!haveCur) cur = Evaluate(pos);
    haveCur = false;
    if (cur.symbol == 0) {
      Take(pos++, cur);
      literalRun++;
      continue;
    }
    literalRun = 0;
    bool deferred = false;
    const int lazySteps = cur.length >= params.lazyLength ? 0 : params.lazySteps;
    for (int step = 1; step <= lazySteps && pos + step < end; step++) {
      Choice next = Evaluate(pos + step);
      // Later starts must beat the current choice by the literals they add.
      if (next.gain > cur.gain + (step - 1) * prices.literalAverage) {
        for (int k = 0; k < step; k++) Take(pos + k, Choice{});
        pos += step;
        cur = next;
        haveCur = true;
        deferred = true;
        break;
      }
    }
    if (deferred) continue;
    Take(pos, cur);
    pos += cur.length;
  }
}

}  // namespace

struct LzEncoder::State {
  LevelParams params;
  bool useFilters;
  LzEncoderStats stats;
  Prices prices;

  // Mirror of the decoder's state.
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint8_t previousLengths[TableLengths] = {};
  bool tablesValid = false;  // the decoder holds tables (current*) it may go on with
  uint32_t lowDistanceLast = 0;
  CodeLengths current{};
  uint16_t mainCodes[MainSymbols], distanceCodes[DistanceSymbols], lowCodes[LowDistanceSymbols],
      repeatCodes[RepeatLengthSymbols];
  FilterRecordWriter filterRecords;

  // The bytes as the decoder's window holds them (filtered): up to
  // HistorySize bytes of earlier entries of a solid run, then the entry.
  std::vector<uint8_t> stream;
  uint32_t entryOffset = 0;  // where the entry starts in stream
  int threads = 1;
  std::vector<std::unique_ptr<SegmentParser>> parsers;

  std::vector<FilterBlock> filterBlocks;
  size_t nextFilter = 0;
  std::vector<uint8_t> recordPool;

  // Block splitter.
  std::vector<Token> tokens;  // open block, then the chunk being collected
  size_t openEnd = 0;
  Histograms openHist, chunkHist;
  bool entryHasBlock = false;  // a block of this entry has been written
  bool entrySolid = false;

  // Emitter.
  PackedBitWriter bits;
  ByteSink* sink = nullptr;
  bool sinkFailed = false;

  State(int level, bool filters) : params(Levels[level - 1]), useFilters(filters) {
    prices.SetDefaults();
    openHist.Clear();
    chunkHist.Clear();
  }

  void ResetForNonSolid();
  bool Encode(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  // Parse and its conversion to symbols; positions are offsets in the entry.
  void ParseSegments(uint32_t size, std::vector<std::vector<Step>>& steps);
  void TakeMatch(uint32_t pos, const Step& s);
  void TakeLiterals(uint32_t pos, uint32_t count);
  void AddToken(const Token& t);
  void EmitFilterRecords(uint32_t pos, uint32_t length);

  // Splitter and emitter.
  void ConsiderSplit(bool force);
  uint64_t EstimateBlock(const Histograms& h, const uint8_t* previous);
  void WriteBlock(const Token* t, size_t count, bool lastOfEntry);
  void SetTables(CodeLengths& lengths);
  void WriteTokens(const Token* t, size_t count, const std::vector<uint8_t>& lowSymbols);
  void ComputeLowSymbols(const Token* t, size_t count, uint32_t startLast, std::vector<uint8_t>& out,
                         Histograms& h);
  void DrainBits();
};

void LzEncoder::State::ResetForNonSolid() {
  memset(recent, 0, sizeof(recent));
  lastDistance = lastLength = 0;
  memset(previousLengths, 0, sizeof(previousLengths));
  tablesValid = false;
  lowDistanceLast = 0;
  filterRecords.Reset();
  stream.clear();
}

void LzEncoder::State::AddToken(const Token& t) {
  tokens.push_back(t);
  chunkHist.Count(t, true);
  if (tokens.size() - openEnd >= params.splitChunk) ConsiderSplit(false);
}

// Queues the records of filter blocks that start within [pos, pos + length)
// before the token that covers them; each names its block by the distance
// from the write position at the record.
void LzEncoder::State::EmitFilterRecords(uint32_t pos, uint32_t length) {
  while (nextFilter < filterBlocks.size()) {
    const FilterBlock& block = filterBlocks[nextFilter];
    uint32_t start = uint32_t(block.start);
    if (start >= pos + length) break;
    assert(start >= pos);
    uint32_t offset = uint32_t(recordPool.size());
    filterRecords.Write(block, start - pos, recordPool);
    AddToken(Token{FilterCode, uint16_t(recordPool.size() - offset), offset});
    if (block.kind == FilterKind::E8E9) stats.e8e9Blocks++;
    if (block.kind == FilterKind::Delta) stats.deltaBlocks++;
    nextFilter++;
  }
}

// Turns a parsed match into its symbol against the decoder's state. The
// symbol the parser meant holds where the decoder agrees (always, once a
// segment's first few matches have set the recent distances); where it
// does not, the distance is looked up among the recent ones, then coded as
// a new one, and a match no symbol can carry becomes literals.
void LzEncoder::State::TakeMatch(uint32_t pos, const Step& s) {
  const uint32_t length = s.length, distance = s.distance;
  int recentIndex = -1;
  if (s.symbol == RepeatLastCode && lastLength == length && lastDistance == distance) {
    EmitFilterRecords(pos, length);
    AddToken(Token{RepeatLastCode, 0, distance});
    return;
  }
  if (s.symbol >= RecentDistanceCode && s.symbol < ShortMatchCode && recent[s.symbol - RecentDistanceCode] == distance) {
    recentIndex = s.symbol - RecentDistanceCode;
  } else if (s.symbol < ShortMatchCode && length <= MaxRecentMatch) {
    for (int i = 0; i < 4 && recentIndex < 0; i++) {
      if (recent[i] == distance) recentIndex = i;
    }
  }
  Token t;
  if (recentIndex >= 0) {
    for (int k = recentIndex; k > 0; k--) recent[k] = recent[k - 1];
    t = Token{uint16_t(RecentDistanceCode + recentIndex), uint16_t(length), distance};
  } else if (NewMatchCodable(length, distance)) {
    for (int k = 3; k > 0; k--) recent[k] = recent[k - 1];
    t = NewMatchToken(length, distance);
  } else {
    TakeLiterals(pos, length);
    return;
  }
  recent[0] = distance;
  lastDistance = distance;
  lastLength = length;
  EmitFilterRecords(pos, length);
  AddToken(t);
}

void LzEncoder::State::TakeLiterals(uint32_t pos, uint32_t count) {
  const uint8_t* bytes = stream.data() + entryOffset;
  for (uint32_t k = 0; k < count; k++) {
    EmitFilterRecords(pos + k, 1);
    AddToken(Token{bytes[pos + k], 0, 0});
  }
}

// Parses every segment of the entry, on up to `threads` threads.
void LzEncoder::State::ParseSegments(uint32_t size, std::vector<std::vector<Step>>& steps) {
  const size_t count = (size + SegmentSize - 1) / SegmentSize;
  steps.resize(count);
  if (count == 0) return;
  ParseStart first, fresh;
  memcpy(first.recent, recent, sizeof(recent));
  first.lastDistance = lastDistance;
  first.lastLength = lastLength;
  first.prices = prices;
  fresh.prices.SetDefaults();
  const size_t workers = std::min(size_t(std::max(threads, 1)), count);
  while (parsers.size() < workers) parsers.push_back(std::make_unique<SegmentParser>(params));

  std::atomic<size_t> next{0};
  auto work = [&](SegmentParser* parser) {
    for (size_t k; (k = next.fetch_add(1)) < count;) {
      const uint32_t start = entryOffset + uint32_t(k * SegmentSize);
      // The first segment of a solid entry may reach into earlier entries.
      const uint32_t floor = k == 0 ? 0 : entryOffset;
      const uint32_t history = std::min(start - floor, HistorySize);
      const uint32_t length = std::min<uint32_t>(SegmentSize, entryOffset + size - start);
      parser->Parse(stream.data() + start - history, history, length, k == 0 ? first : fresh, steps[k]);
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; w++) pool.emplace_back(work, parsers[w].get());
  work(parsers[0].get());
  for (std::thread& t : pool) t.join();
}

// ---- Block splitting ----------------------------------------------------------

uint64_t LzEncoder::State::EstimateBlock(const Histograms& h, const uint8_t* previous) {
  CodeLengths lengths;
  BuildLengths(h, lengths);
  return PayloadBits(h, lengths) + TableHeaderBits(lengths.all, previous) + 8;
}

// At every chunk of tokens: keep the chunk in the open block when one table
// for both costs less than two, else write the open block and start a new
// one with the chunk. force: the entry ends, write everything.
void LzEncoder::State::ConsiderSplit(bool force) {
  const size_t MaxBlockTokens = 0x40000;
  if (openEnd == 0) {
    openHist = chunkHist;
    openEnd = tokens.size();
  } else if (tokens.size() > openEnd) {
    Histograms merged = openHist;
    merged.Add(chunkHist);
    uint64_t together = EstimateBlock(merged, previousLengths);
    uint64_t apart = EstimateBlock(openHist, previousLengths) + EstimateBlock(chunkHist, previousLengths);
    if (together <= apart && tokens.size() <= MaxBlockTokens) {
      openHist = merged;
    } else {
      WriteBlock(tokens.data(), openEnd, false);
      tokens.erase(tokens.begin(), tokens.begin() + ptrdiff_t(openEnd));
      openHist = chunkHist;
    }
    openEnd = tokens.size();
  }
  chunkHist.Clear();
  if (force) {
    WriteBlock(tokens.data(), tokens.size(), true);
    tokens.clear();
    openEnd = 0;
    openHist.Clear();
  }
}

// ---- Emitter ---------------------------------------------------------------------

// Low-distance symbols of a block: 0..15, or 16 when this and the next 15
// far matches of the block all repeat the last low value (the decoder then
// takes those 15 without reading a symbol). Runs never leave the block, as
// the next table header resets the decoder's low-distance state.
void LzEncoder::State::ComputeLowSymbols(const Token* t, size_t count, uint32_t startLast,
                                         std::vector<uint8_t>& out, Histograms& h) {
  std::vector<uint8_t> lows;
  for (size_t i = 0; i < count; i++) {
    if (t[i].symbol < MatchCode) continue;
    uint32_t slot = DistanceSlot(t[i].distance - 1);
    if (slot >= LowDistanceFirstSlot) lows.push_back(uint8_t((t[i].distance - 1 - DistanceSlots.base[slot]) & 15));
  }
  // same[k]: how many lows from k on are equal to lows[k].
  std::vector<uint32_t> same(lows.size());
  for (size_t k = lows.size(); k-- > 0;) {
    same[k] = 1 + (k + 1 < lows.size() && lows[k + 1] == lows[k] ? same[k + 1] : 0);
  }
  out.clear();
  uint32_t last = startLast;
  for (size_t k = 0; k < lows.size();) {
    if (lows[k] == last && same[k] >= LowDistanceRepeatCount) {
      out.push_back(LowDistanceRepeatSymbol);
      h.low[LowDistanceRepeatSymbol]++;
      k += LowDistanceRepeatCount;
      continue;
    }
    out.push_back(lows[k]);
    h.low[lows[k]]++;
    last = lows[k];
    k++;
  }
}

void LzEncoder::State::SetTables(CodeLengths& lengths) {
  current = lengths;
  AssignCanonicalCodes(current.Main(), MainSymbols, mainCodes);
  AssignCanonicalCodes(current.Distance(), DistanceSymbols, distanceCodes);
  AssignCanonicalCodes(current.Low(), LowDistanceSymbols, lowCodes);
  AssignCanonicalCodes(current.RepeatLength(), RepeatLengthSymbols, repeatCodes);
}

// Writes one block: its table header (unless a solid entry goes on with the
// tables in place), its tokens, and the end code, which either announces
// the next block's tables or ends the entry with the tables kept.
void LzEncoder::State::WriteBlock(const Token* t, size_t count, bool lastOfEntry) {
  Histograms h;
  h.Clear();
  for (size_t i = 0; i < count; i++) h.Count(t[i], false);
  h.main[EndCode]++;

  std::vector<uint8_t> lowSymbols;
  bool header = true;
  // A solid entry may start on the previous entry's tables when they code
  // every symbol of this block and that is cheaper than new ones.
  if (!entryHasBlock && tablesValid) {
    Histograms kept = h;
    ComputeLowSymbols(t, count, lowDistanceLast, lowSymbols, kept);
    Histograms fresh = h;
    std::vector<uint8_t> freshLows;
    ComputeLowSymbols(t, count, 0, freshLows, fresh);
    if (Codable(kept, current)) {
      CodeLengths lengths;
      BuildLengths(fresh, lengths);
      uint64_t keptBits = PayloadBits(kept, current);
      uint64_t newBits = PayloadBits(fresh, lengths) + TableHeaderBits(lengths.all, previousLengths) +
                         current.Main()[EndCode] + 1 + 8;
      if (keptBits <= newBits) {
        header = false;
        h = kept;
        stats.keptTables++;
      }
    }
    if (header) {
      // Leave the kept tables through an end-of-block code announcing new ones.
      bits.WriteBits(mainCodes[EndCode], current.Main()[EndCode]);
      bits.WriteBits(1, 1);
      lowSymbols.swap(freshLows);
      h = fresh;
    }
  } else {
    ComputeLowSymbols(t, count, 0, lowSymbols, h);
  }

  if (header) {
    CodeLengths lengths;
    // The last tables of a solid entry are likely to be offered to the next
    // one (solid entries come in runs).
    BuildLengths(h, lengths, lastOfEntry && entrySolid);
    uint64_t freshBits = WriteTableHeader(nullptr, lengths.all, ZeroLengths, false);
    uint64_t deltaBits = WriteTableHeader(nullptr, lengths.all, previousLengths, true);
    bool delta = deltaBits < freshBits;
    bits.AlignToByte();
    WriteTableHeader(&bits, lengths.all, delta ? previousLengths : ZeroLengths, delta);
    memcpy(previousLengths, lengths.all, sizeof(previousLengths));
    SetTables(lengths);
    lowDistanceLast = 0;
    stats.tableHeaders++;
    if (delta) stats.deltaTableHeaders++;
  }
  tablesValid = true;
  entryHasBlock = true;
  WriteTokens(t, count, lowSymbols);

  bits.WriteBits(mainCodes[EndCode], current.Main()[EndCode]);
  if (lastOfEntry) {
    bits.WriteBits(0, 2);  // end of entry; the next solid entry may keep these tables
    bits.AlignToByte();
  } else {
    bits.WriteBits(1, 1);  // new tables follow
  }
  prices.Update(current, h);
  DrainBits();
}

void LzEncoder::State::WriteTokens(const Token* t, size_t count, const std::vector<uint8_t>& lowSymbols) {
  size_t nextLow = 0;
  uint32_t lowRepeats = 0;
  for (size_t i = 0; i < count; i++) {
    const Token& k = t[i];
    bits.WriteBits(mainCodes[k.symbol], current.Main()[k.symbol]);
    if (k.symbol < EndCode) {
      stats.literals++;
    } else if (k.symbol >= MatchCode) {
      stats.matches++;
      uint32_t ls = k.symbol - MatchCode;
      if (LengthBits[ls]) bits.WriteBits(k.extra, LengthBits[ls]);
      uint32_t value = k.distance - 1;
      uint32_t slot = DistanceSlot(value);
      bits.WriteBits(distanceCodes[slot], current.Distance()[slot]);
      uint32_t b = DistanceSlots.bits[slot];
      uint32_t extra = value - DistanceSlots.base[slot];
      if (slot < LowDistanceFirstSlot) {
        if (b) bits.WriteBits(extra, b);
        continue;
      }
      if (b > 4) bits.WriteBits(extra >> 4, b - 4);
      if (lowRepeats > 0) {
        lowRepeats--;
        assert((extra & 15) == lowDistanceLast);
        continue;
      }
      uint8_t low = lowSymbols[nextLow++];
      bits.WriteBits(lowCodes[low], current.Low()[low]);
      if (low == LowDistanceRepeatSymbol) {
        lowRepeats = LowDistanceRepeatCount - 1;
        stats.lowDistanceRuns++;
      } else {
        lowDistanceLast = low;
      }
    } else if (k.symbol >= ShortMatchCode) {
      stats.shortMatches++;
      uint32_t i2 = k.symbol - ShortMatchCode;
      bits.WriteBits(k.distance - 1 - ShortDistanceBase[i2], ShortDistanceBits[i2]);
    } else if (k.symbol >= RecentDistanceCode) {
      stats.recentMatches[k.symbol - RecentDistanceCode]++;
      uint32_t slot = Tables.lengthSlot[k.extra - 2];
      bits.WriteBits(repeatCodes[slot], current.RepeatLength()[slot]);
      if (LengthBits[slot]) bits.WriteBits(uint32_t(k.extra - 2 - LengthBase[slot]), LengthBits[slot]);
    } else if (k.symbol == RepeatLastCode) {
      stats.repeatLastMatch++;
    } else if (k.symbol == FilterCode) {
      for (uint32_t j = 0; j < k.extra; j++) bits.WriteBits(recordPool[k.distance + j], 8);
    }
  }
  assert(lowRepeats == 0);
}

void LzEncoder::State::DrainBits() {
  if (bits.Size() == 0) return;
  if (!sinkFailed && !sink->Write(bits.Data(), bits.Size())) sinkFailed = true;
  bits.DiscardBytes();
}

// ---- Entry ----------------------------------------------------------------------

bool LzEncoder::State::Encode(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  sink = &out;
  sinkFailed = false;
  if (!solid) ResetForNonSolid();
  entrySolid = solid;
  entryHasBlock = false;
  recordPool.clear();
  filterBlocks.clear();
  nextFilter = 0;
  if (useFilters) PlanFilters(data, size, filterBlocks);

  if (stream.size() > HistorySize) stream.erase(stream.begin(), stream.end() - HistorySize);
  entryOffset = uint32_t(stream.size());
  stream.insert(stream.end(), data, data + size);
  // Filtered blocks go into the window transformed: the decoder's window
  // holds the transformed bytes too, and undoes the filter on output.
  for (const FilterBlock& b : filterBlocks) ApplyFilter(b, data + b.start, stream.data() + entryOffset + b.start);

  std::vector<std::vector<Step>> steps;
  ParseSegments(uint32_t(size), steps);
  uint32_t pos = 0;
  for (const std::vector<Step>& segment : steps) {
    for (const Step& s : segment) {
      if (s.symbol == 0) {
        TakeLiterals(pos, s.length);
      } else {
        TakeMatch(pos, s);
      }
      pos += s.length;
    }
  }
  EmitFilterRecords(uint32_t(size), 0);
  ConsiderSplit(true);
  DrainBits();
  sink = nullptr;
  return !sinkFailed;
}

LzEncoder::LzEncoder(int level, bool useFilters)
    : state(new State(std::clamp(level, MinLevel, MaxLevel), useFilters)) {}

LzEncoder::~LzEncoder() = default;

bool LzEncoder::EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  // Positions inside the encoder are 32-bit (see MatchFinder::NeedsRestart).
  if (uint64_t(size) >= MaxEntrySize) return false;
  return state->Encode(data, size, solid, out);
}

const LzEncoderStats& LzEncoder::Stats() const { return state->stats; }

void LzEncoder::SetThreads(int threads) { state->threads = std::max(threads, 1); }
