// The middle stage of the LZ encoder: groups the parser's tokens into
// blocks. Tokens are gathered in chunks; a group of chunks is then joined
// into blocks by cost: starting from one block per chunk, the two
// neighbouring blocks whose joining saves the most estimated bits (tables
// plus codes) are joined, until no join saves any. The group's last block
// stays open and enters the next group, so blocks may grow across groups.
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
    chunkHist_.Clear();
  }

  void Add(const Token& t);
  // The entry ends: every token goes out, the last block ending the entry.
  void Finish();

private:
  // Tokens of the open group from the end of the one before up to `end`,
  // with their counts and estimated size.
  struct Span {
    size_t end;
    Histograms hist;
    uint64_t bits;
  };
  void CloseChunk();
  void JoinByCost();
  // Writes every span but the last (all of them when the entry ends).
  void WriteSpans(bool entryEnds);

  LzBlockEmitter& emitter_;
  uint32_t chunk_;
  std::vector<Token> tokens_;  // the open group's tokens
  size_t chunkStart_ = 0;
  Histograms chunkHist_;
  std::vector<Span> spans_;
};
