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
#include "pack/lz_symbols.h"
#include "pack/segment_parser.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const LevelParams Levels[5] = {
    {4, 24, 0, 0x8000, 18, false, 32, 0xFFFF, 0xFFFF, false},
    {12, 48, 1, 0x4000, 19, true, 64, 0xFFFF, 0xFFFF, false},
    {24, 48, 1, 0x2000, 20, true, 64, 16, 32, false},
    {96, 192, 2, 0x2000, 20, true, 0, 0xFFFF, 0xFFFF, false},
    {48, 128, 0, 0x1000, 20, true, 0, 0xFFFF, 0xFFFF, true},
};

// Runs task(k) for every k below count on up to `threads` threads, this one
// among them.
template <typename Task>
void RunParallel(size_t count, int threads, const Task& task) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < count;) task(k);
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < std::min(size_t(std::max(threads, 1)), count); w++) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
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
  PackProgress* progress = nullptr;
  std::vector<std::unique_ptr<SegmentParser>> parsers;

  std::vector<FilterBlock> filterBlocks;
  size_t nextFilter = 0;
  std::vector<uint8_t> recordPool;

  // Block splitter.
  std::vector<Token> tokens;  // open block, then the chunk being collected
  size_t openEnd = 0;
  Histograms openHist, chunkHist;
  // The open block's estimate, kept from the decision that made the block
  // until a block is written (the estimate depends on the last tables).
  uint64_t openBits = 0;
  bool openBitsKnown = false;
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
  void TakeIntoWindow(const uint8_t* data, size_t size);
  bool HandOver(const uint8_t* data, size_t size, bool solid, ByteSink& out);
  bool Encode(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  void FilterEntry(const uint8_t* data, uint32_t size);
  // Parse and its conversion to symbols; positions are offsets in the entry.
  void ParseAndTake(uint32_t size);
  void TakeSteps(uint32_t& pos, const std::vector<Step>& steps);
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

// Appends an entry to the window mirror, keeping the HistorySize bytes
// before the next entry that its parse may reach.
void LzEncoder::State::TakeIntoWindow(const uint8_t* data, size_t size) {
  if (size >= HistorySize) {
    stream.assign(data + size - HistorySize, data + size);
    return;
  }
  stream.insert(stream.end(), data, data + size);
  if (stream.size() > HistorySize) stream.erase(stream.begin(), stream.end() - HistorySize);
}

bool LzEncoder::State::HandOver(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  if (!solid) ResetForNonSolid();
  if (tablesValid) {
    bits.WriteBits(mainCodes[EndCode], current.Main()[EndCode]);
    bits.WriteBits(1, 1);  // new tables follow: the other coder's header
    bits.AlignToByte();
    tablesValid = false;
  }
  // The decoder's other coder neither reads nor changes the distances, the
  // last match or the filter definitions; they carry over as they are.
  TakeIntoWindow(data, size);
  sink = &out;
  sinkFailed = false;
  DrainBits();
  sink = nullptr;
  return !sinkFailed;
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
    t = Token{uint16_t(RecentDistanceCode + recentIndex), uint16_t(length), distance};
  } else if (NewMatchCodable(length, distance)) {
    recentIndex = NewDistanceIndex;
    t = NewMatchToken(length, distance);
  } else {
    TakeLiterals(pos, length);
    return;
  }
  PromoteRecent(recent, recentIndex, distance);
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

// Plans the entry's filters and applies them to its copy in the window, a
// chunk per task.
void LzEncoder::State::FilterEntry(const uint8_t* data, uint32_t size) {
  std::vector<std::vector<FilterBlock>> planned((size + FilterChunk - 1) / FilterChunk);
  uint8_t* window = stream.data() + entryOffset;
  RunParallel(planned.size(), threads, [&](size_t k) {
    const uint32_t from = uint32_t(k) * FilterChunk;
    PlanFilters(data, from, std::min(size, from + FilterChunk), planned[k]);
    for (const FilterBlock& b : planned[k]) ApplyFilter(b, data + b.start, window + b.start);
  });
  for (const std::vector<FilterBlock>& chunk : planned) filterBlocks.insert(filterBlocks.end(), chunk.begin(), chunk.end());
}

void LzEncoder::State::TakeSteps(uint32_t& pos, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.symbol == 0) {
      TakeLiterals(pos, s.length);
    } else {
      TakeMatch(pos, s);
    }
    pos += s.length;
  }
}

// Parses every segment of the entry and takes their steps in order. With
// several threads, `threads` workers parse while this thread takes each
// segment as soon as it is parsed, so that the serial half of the encoder
// overlaps the parallel one.
void LzEncoder::State::ParseAndTake(uint32_t size) {
  const uint32_t segment = SegmentLength(size, params.optimal);
  const size_t count = (size + segment - 1) / segment;
  if (count == 0) return;
  ParseStart first, fresh;
  memcpy(first.recent, recent, sizeof(recent));
  first.lastDistance = lastDistance;
  first.lastLength = lastLength;
  first.prices = prices;
  fresh.prices.SetDefaults();
  const size_t workers = std::min(size_t(threads), count);
  while (parsers.size() < workers) parsers.push_back(std::make_unique<SegmentParser>(params));

  std::vector<std::vector<Step>> steps(count);
  auto parse = [&](SegmentParser* parser, size_t k) {
    const uint32_t start = entryOffset + uint32_t(k * segment);
    // The first segment of a solid entry may reach into earlier entries.
    const uint32_t floor = k == 0 ? 0 : entryOffset;
    const uint32_t history = std::min(start - floor, HistorySize);
    const uint32_t length = std::min<uint32_t>(segment, entryOffset + size - start);
    parser->Parse(stream.data() + start - history, history, length, k == 0 ? first : fresh, steps[k]);
  };
  uint32_t pos = 0;
  auto take = [&](size_t k) {
    const uint32_t before = pos;
    TakeSteps(pos, steps[k]);
    if (progress != nullptr) progress->BytesPacked(pos - before);
  };
  if (workers == 1) {
    for (size_t k = 0; k < count; k++) {
      parse(parsers[0].get(), k);
      take(k);
    }
    return;
  }

  std::mutex lock;
  std::condition_variable parsed;
  std::vector<bool> done(count);
  std::atomic<size_t> next{0};
  auto work = [&](SegmentParser* parser) {
    for (size_t k; (k = next.fetch_add(1)) < count;) {
      parse(parser, k);
      std::lock_guard<std::mutex> guard(lock);
      done[k] = true;
      parsed.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 0; w < workers; w++) pool.emplace_back(work, parsers[w].get());
  for (size_t k = 0; k < count; k++) {
    {
      std::unique_lock<std::mutex> guard(lock);
      parsed.wait(guard, [&] { return bool(done[k]); });
    }
    take(k);
    std::vector<Step>().swap(steps[k]);
  }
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
    openBitsKnown = false;
  } else if (tokens.size() > openEnd) {
    Histograms merged = openHist;
    merged.Add(chunkHist);
    uint64_t together = EstimateBlock(merged, previousLengths);
    if (!openBitsKnown) openBits = EstimateBlock(openHist, previousLengths);
    uint64_t apart = openBits + EstimateBlock(chunkHist, previousLengths);
    if (together <= apart && tokens.size() <= MaxBlockTokens) {
      openHist = merged;
      openBits = together;
      openBitsKnown = true;
    } else {
      WriteBlock(tokens.data(), openEnd, false);
      tokens.erase(tokens.begin(), tokens.begin() + ptrdiff_t(openEnd));
      openHist = chunkHist;
      openBitsKnown = false;
    }
    openEnd = tokens.size();
  }
  chunkHist.Clear();
  if (force) {
    WriteBlock(tokens.data(), tokens.size(), true);
    tokens.clear();
    openEnd = 0;
    openHist.Clear();
    openBitsKnown = false;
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

  if (stream.size() > HistorySize) stream.erase(stream.begin(), stream.end() - HistorySize);
  entryOffset = uint32_t(stream.size());
  stream.insert(stream.end(), data, data + size);
  // Filtered blocks go into the window transformed: the decoder's window
  // holds the transformed bytes too, and undoes the filter on output.
  if (useFilters) FilterEntry(data, uint32_t(size));

  ParseAndTake(uint32_t(size));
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

bool LzEncoder::HandOver(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  return state->HandOver(data, size, solid, out);
}

const LzEncoderStats& LzEncoder::Stats() const { return state->stats; }

void LzEncoder::SetThreads(int threads) { state->threads = std::max(threads, 1); }

void LzEncoder::SetProgress(PackProgress* progress) { state->progress = progress; }
