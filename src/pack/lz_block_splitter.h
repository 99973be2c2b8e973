// The middle stage of the LZ encoder: groups the parser's tokens into
// blocks. At every chunk of tokens it keeps the chunk in the open block
// when one set of tables for both costs less than two, and otherwise has
// the emitter write the open block and starts a new one with the chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/lz_block_emitter.h"
#include "pack/lz_symbols.h"

class LzBlockSplitter {
public:
  // `chunk`: tokens gathered between two decisions (the level's).
  LzBlockSplitter(LzBlockEmitter& emitter, uint32_t chunk) : emitter_(emitter), chunk_(chunk) {
    openHist_.Clear();
    chunkHist_.Clear();
  }

  void Add(const Token& t);
  // The entry ends: every token goes out, the last block ending the entry.
  void Finish() { ConsiderSplit(true); }

private:
  void ConsiderSplit(bool force);

  LzBlockEmitter& emitter_;
  uint32_t chunk_;
  std::vector<Token> tokens_;  // open block, then the chunk being collected
  size_t openEnd_ = 0;
  Histograms openHist_, chunkHist_;
  // The open block's estimate, kept from the decision that made the block
  // until a block is written (the estimate depends on the last tables).
  uint64_t openBits_ = 0;
  bool openBitsKnown_ = false;
};
