// The first stage of the LZ encoder: turns an entry's bytes into tokens for
// the block splitter. It keeps the window as the decoder will hold it
// (filtered where a filter pays), parses it in segments on several
// threads, and turns each parsed step into the symbol the decoder's
// distance state allows, queuing filter records before the bytes they
// cover.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pack/filter_encoder.h"
#include "pack/lz_block_splitter.h"
#include "pack/lz_encoder.h"
#include "pack/lz_symbols.h"
#include "pack/segment_parser.h"

class LzEntryParser {
public:
  // `prices` start each entry's first segment; `stats` count the filters;
  // `recordPool` receives the filter records' bytes, which FilterCode
  // tokens point into.
  LzEntryParser(const LevelParams& params, bool useFilters, const Prices& prices, LzEncoderStats& stats,
                std::vector<uint8_t>& recordPool, LzBlockSplitter& splitter)
      : params_(params), useFilters_(useFilters), prices_(prices), stats_(stats), recordPool_(recordPool),
        splitter_(splitter) {}

  // A non-solid entry: the decoder starts with an empty window and no
  // distances or filters.
  void Reset();
  // Parses the entry and hands its tokens to the splitter.
  void Parse(const uint8_t* data, size_t size);
  // Another coder takes the entry: its bytes only join the window.
  void TakeIntoWindow(const uint8_t* data, size_t size);

  void SetThreads(int threads) { threads_ = threads; }
  void SetProgress(PackProgress* progress) { progress_ = progress; }

private:
  void FilterEntry(const uint8_t* data, uint32_t size);
  // Parse and its conversion to symbols; positions are offsets in the entry.
  void ParseAndTake(uint32_t size);
  void TakeSteps(uint32_t& pos, const std::vector<Step>& steps);
  void TakeMatch(uint32_t pos, const Step& s);
  void TakeLiterals(uint32_t pos, uint32_t count);
  void EmitFilterRecords(uint32_t pos, uint32_t length);

  LevelParams params_;
  bool useFilters_;
  const Prices& prices_;
  LzEncoderStats& stats_;
  std::vector<uint8_t>& recordPool_;
  LzBlockSplitter& splitter_;
  int threads_ = 1;
  PackProgress* progress_ = nullptr;
  std::vector<std::unique_ptr<SegmentParser>> parsers_;

  // Mirror of the decoder's distance state.
  uint32_t recent_[4] = {};
  uint32_t lastDistance_ = 0;
  uint32_t lastLength_ = 0;
  FilterRecordWriter filterRecords_;

  // The bytes as the decoder's window holds them (filtered): up to
  // HistorySize bytes of earlier entries of a solid run, then the entry.
  std::vector<uint8_t> stream_;
  uint32_t entryOffset_ = 0;  // where the entry starts in stream_

  std::vector<FilterBlock> filterBlocks_;
  size_t nextFilter_ = 0;
};
