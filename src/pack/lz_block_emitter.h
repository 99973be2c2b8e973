// The last stage of the LZ encoder: builds each block's Huffman tables,
// writes its table header (fresh or as deltas to the previous lengths) and
// its tokens as bits, and hands the bytes to the entry's sink. It mirrors
// the decoder's table state, which a solid entry may go on with.
#pragma once

#include <cstdint>
#include <vector>

#include "format/lz_stream.h"
#include "pack/bit_writer.h"
#include "pack/lz_encoder.h"
#include "pack/lz_symbols.h"

// A block's estimated size in bits with tables built for `h`, its header
// coded against `previous` lengths where that is cheaper.
uint64_t EstimateBlockBits(const Histograms& h, const uint8_t* previous);

class LzBlockEmitter {
public:
  // `recordPool`: the bytes of the filter records that FilterCode tokens
  // point into. `prices` learn each block's tables, for later parses.
  LzBlockEmitter(LzEncoderStats& stats, Prices& prices, const std::vector<uint8_t>& recordPool)
      : stats_(stats), prices_(prices), recordPool_(recordPool) {}

  // A non-solid entry: the decoder starts with no tables.
  void Reset();
  // The entry's bytes go to `out` from now on.
  void BeginEntry(ByteSink& out, bool solid);
  // Writes what is left; false when the sink failed at any point.
  bool EndEntry();
  // Another coder takes over: tables the decoder still holds are closed by
  // an end-of-block code, written to `out`, that makes it read that coder's
  // header. False when `out` fails.
  bool LeaveTables(ByteSink& out);

  // Writes one block of tokens; `lastOfEntry` ends the entry with it.
  void WriteBlock(const Token* t, size_t count, bool lastOfEntry);
  // The lengths of the last tables written, which the next header may
  // be coded against.
  const uint8_t* PreviousLengths() const { return previousLengths_; }

private:
  void SetTables(CodeLengths& lengths);
  void WriteTokens(const Token* t, size_t count, const std::vector<uint8_t>& lowSymbols);
  void ComputeLowSymbols(const Token* t, size_t count, uint32_t startLast, std::vector<uint8_t>& out,
                         Histograms& h);
  void DrainBits();
  uint64_t AccountedBits() const;

  LzEncoderStats& stats_;
  Prices& prices_;
  const std::vector<uint8_t>& recordPool_;

  // Mirror of the decoder's table state.
  uint8_t previousLengths_[TableLengths] = {};
  bool tablesValid_ = false;  // the decoder holds tables (current_) it may go on with
  uint32_t lowDistanceLast_ = 0;
  CodeLengths current_{};
  uint16_t mainCodes_[MainSymbols], distanceCodes_[DistanceSymbols], lowCodes_[LowDistanceSymbols],
      repeatCodes_[RepeatLengthSymbols];
  bool entryHasBlock_ = false;  // a block of this entry has been written
  bool entrySolid_ = false;

  PackedBitWriter bits_;
  ByteSink* sink_ = nullptr;
  bool sinkFailed_ = false;
};
