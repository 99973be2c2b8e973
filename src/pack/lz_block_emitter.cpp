#include "pack/lz_block_emitter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "pack/huffman_encoder.h"

namespace {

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

uint64_t EstimateBlockBits(const Histograms& h, const uint8_t* previous) {
  CodeLengths lengths;
  BuildLengths(h, lengths);
  return PayloadBits(h, lengths) + TableHeaderBits(lengths.all, previous) + 8;
}

void LzBlockEmitter::Reset() {
  memset(previousLengths_, 0, sizeof(previousLengths_));
  tablesValid_ = false;
  lowDistanceLast_ = 0;
}

void LzBlockEmitter::BeginEntry(ByteSink& out, bool solid) {
  sink_ = &out;
  sinkFailed_ = false;
  entrySolid_ = solid;
  entryHasBlock_ = false;
}

bool LzBlockEmitter::EndEntry() {
  DrainBits();
  sink_ = nullptr;
  return !sinkFailed_;
}

bool LzBlockEmitter::LeaveTables(ByteSink& out) {
  if (tablesValid_) {
    bits_.WriteBits(mainCodes_[EndCode], current_.Main()[EndCode]);
    bits_.WriteBits(1, 1);  // new tables follow: the other coder's header
    bits_.AlignToByte();
    tablesValid_ = false;
  }
  sink_ = &out;
  sinkFailed_ = false;
  return EndEntry();
}

// Low-distance symbols of a block: 0..15, or 16 when this and the next 15
// far matches of the block all repeat the last low value (the decoder then
// takes those 15 without reading a symbol). Runs never leave the block, as
// the next table header resets the decoder's low-distance state.
void LzBlockEmitter::ComputeLowSymbols(const Token* t, size_t count, uint32_t startLast,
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

void LzBlockEmitter::SetTables(CodeLengths& lengths) {
  current_ = lengths;
  AssignCanonicalCodes(current_.Main(), MainSymbols, mainCodes_);
  AssignCanonicalCodes(current_.Distance(), DistanceSymbols, distanceCodes_);
  AssignCanonicalCodes(current_.Low(), LowDistanceSymbols, lowCodes_);
  AssignCanonicalCodes(current_.RepeatLength(), RepeatLengthSymbols, repeatCodes_);
}

// Writes one block: its table header (unless a solid entry goes on with the
// tables in place), its tokens, and the end code, which either announces
// the next block's tables or ends the entry with the tables kept.
void LzBlockEmitter::WriteBlock(const Token* t, size_t count, bool lastOfEntry) {
  const uint64_t bitsBefore = bits_.BitCount();
  const uint64_t accountedBefore = AccountedBits();
  Histograms h;
  h.Clear();
  for (size_t i = 0; i < count; i++) h.Count(t[i], false);
  h.main[EndCode]++;

  std::vector<uint8_t> lowSymbols;
  bool header = true;
  // A solid entry may start on the previous entry's tables when they code
  // every symbol of this block and that is cheaper than new ones.
  if (!entryHasBlock_ && tablesValid_) {
    Histograms kept = h;
    ComputeLowSymbols(t, count, lowDistanceLast_, lowSymbols, kept);
    Histograms fresh = h;
    std::vector<uint8_t> freshLows;
    ComputeLowSymbols(t, count, 0, freshLows, fresh);
    if (Codable(kept, current_)) {
      CodeLengths lengths;
      BuildLengths(fresh, lengths);
      uint64_t keptBits = PayloadBits(kept, current_);
      uint64_t newBits = PayloadBits(fresh, lengths) + TableHeaderBits(lengths.all, previousLengths_) +
                         current_.Main()[EndCode] + 1 + 8;
      if (keptBits <= newBits) {
        header = false;
        h = kept;
        stats_.keptTables++;
      }
    }
    if (header) {
      // Leave the kept tables through an end-of-block code announcing new ones.
      bits_.WriteBits(mainCodes_[EndCode], current_.Main()[EndCode]);
      bits_.WriteBits(1, 1);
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
    BuildLengths(h, lengths, lastOfEntry && entrySolid_);
    uint64_t freshBits = WriteTableHeader(nullptr, lengths.all, ZeroLengths, false);
    uint64_t deltaBits = WriteTableHeader(nullptr, lengths.all, previousLengths_, true);
    bool delta = deltaBits < freshBits;
    bits_.AlignToByte();
    const uint8_t* base = delta ? previousLengths_ : ZeroLengths;
    stats_.bits.headers += WriteTableHeader(&bits_, lengths.all, base, delta);
    memcpy(previousLengths_, lengths.all, sizeof(previousLengths_));
    SetTables(lengths);
    lowDistanceLast_ = 0;
    stats_.tableHeaders++;
    if (delta) stats_.deltaTableHeaders++;
  }
  tablesValid_ = true;
  entryHasBlock_ = true;
  WriteTokens(t, count, lowSymbols);

  bits_.WriteBits(mainCodes_[EndCode], current_.Main()[EndCode]);
  if (lastOfEntry) {
    bits_.WriteBits(0, 2);  // end of entry; the next solid entry may keep these tables
    bits_.AlignToByte();
  } else {
    bits_.WriteBits(1, 1);  // new tables follow
  }
  stats_.bits.blockEnds += bits_.BitCount() - bitsBefore - (AccountedBits() - accountedBefore);
  prices_.Update(current_, h);
  DrainBits();
}

// The bits counted by kind so far, all but the block ends.
uint64_t LzBlockEmitter::AccountedBits() const {
  const LzEncoderStats::Bits& b = stats_.bits;
  return b.literals + b.matchLengths + b.distanceSlots + b.distanceExtra + b.lowDistances + b.recentMatches +
         b.repeatLast + b.shortMatches + b.headers + b.filterRecords;
}

void LzBlockEmitter::WriteTokens(const Token* t, size_t count, const std::vector<uint8_t>& lowSymbols) {
  LzEncoderStats::Bits& spent = stats_.bits;
  size_t nextLow = 0;
  uint32_t lowRepeats = 0;
  for (size_t i = 0; i < count; i++) {
    const Token& k = t[i];
    const uint32_t symbolBits = current_.Main()[k.symbol];
    bits_.WriteBits(mainCodes_[k.symbol], symbolBits);
    if (k.symbol < EndCode) {
      stats_.literals++;
      spent.literals += symbolBits;
    } else if (k.symbol >= MatchCode) {
      stats_.matches++;
      uint32_t ls = k.symbol - MatchCode;
      if (LengthBits[ls]) bits_.WriteBits(k.extra, LengthBits[ls]);
      spent.matchLengths += symbolBits + LengthBits[ls];
      uint32_t value = k.distance - 1;
      uint32_t slot = DistanceSlot(value);
      bits_.WriteBits(distanceCodes_[slot], current_.Distance()[slot]);
      spent.distanceSlots += current_.Distance()[slot];
      uint32_t b = DistanceSlots.bits[slot];
      uint32_t extra = value - DistanceSlots.base[slot];
      if (slot < LowDistanceFirstSlot) {
        if (b) bits_.WriteBits(extra, b);
        spent.distanceExtra += b;
        continue;
      }
      if (b > 4) bits_.WriteBits(extra >> 4, b - 4);
      spent.distanceExtra += b - 4;
      if (lowRepeats > 0) {
        lowRepeats--;
        assert((extra & 15) == lowDistanceLast_);
        continue;
      }
      uint8_t low = lowSymbols[nextLow++];
      bits_.WriteBits(lowCodes_[low], current_.Low()[low]);
      spent.lowDistances += current_.Low()[low];
      if (low == LowDistanceRepeatSymbol) {
        lowRepeats = LowDistanceRepeatCount - 1;
        stats_.lowDistanceRuns++;
      } else {
        lowDistanceLast_ = low;
      }
    } else if (k.symbol >= ShortMatchCode) {
      stats_.shortMatches++;
      uint32_t i2 = k.symbol - ShortMatchCode;
      bits_.WriteBits(k.distance - 1 - ShortDistanceBase[i2], ShortDistanceBits[i2]);
      spent.shortMatches += symbolBits + ShortDistanceBits[i2];
    } else if (k.symbol >= RecentDistanceCode) {
      stats_.recentMatches[k.symbol - RecentDistanceCode]++;
      uint32_t slot = Tables.lengthSlot[k.extra - 2];
      bits_.WriteBits(repeatCodes_[slot], current_.RepeatLength()[slot]);
      if (LengthBits[slot]) bits_.WriteBits(uint32_t(k.extra - 2 - LengthBase[slot]), LengthBits[slot]);
      spent.recentMatches += symbolBits + current_.RepeatLength()[slot] + LengthBits[slot];
    } else if (k.symbol == RepeatLastCode) {
      stats_.repeatLastMatch++;
      spent.repeatLast += symbolBits;
    } else if (k.symbol == FilterCode) {
      for (uint32_t j = 0; j < k.extra; j++) bits_.WriteBits(recordPool_[k.distance + j], 8);
      spent.filterRecords += symbolBits + 8 * k.extra;
    }
  }
  assert(lowRepeats == 0);
}

void LzBlockEmitter::DrainBits() {
  if (bits_.Size() == 0) return;
  if (!sinkFailed_ && !sink_->Write(bits_.Data(), bits_.Size())) sinkFailed_ = true;
  bits_.DiscardBytes();
}

