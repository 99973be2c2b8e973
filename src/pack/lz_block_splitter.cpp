#include "pack/lz_block_splitter.h"

void LzBlockSplitter::Add(const Token& t) {
  tokens_.push_back(t);
  chunkHist_.Count(t, true);
  if (tokens_.size() - openEnd_ >= chunk_) ConsiderSplit(false);
}

// force: the entry ends, write everything.
void LzBlockSplitter::ConsiderSplit(bool force) {
  const size_t MaxBlockTokens = 0x40000;
  if (openEnd_ == 0) {
    openHist_ = chunkHist_;
    openEnd_ = tokens_.size();
    openBitsKnown_ = false;
  } else if (tokens_.size() > openEnd_) {
    Histograms merged = openHist_;
    merged.Add(chunkHist_);
    uint64_t together = EstimateBlockBits(merged, emitter_.PreviousLengths());
    if (!openBitsKnown_) openBits_ = EstimateBlockBits(openHist_, emitter_.PreviousLengths());
    uint64_t apart = openBits_ + EstimateBlockBits(chunkHist_, emitter_.PreviousLengths());
    if (together <= apart && tokens_.size() <= MaxBlockTokens) {
      openHist_ = merged;
      openBits_ = together;
      openBitsKnown_ = true;
    } else {
      emitter_.WriteBlock(tokens_.data(), openEnd_, false);
      tokens_.erase(tokens_.begin(), tokens_.begin() + ptrdiff_t(openEnd_));
      openHist_ = chunkHist_;
      openBitsKnown_ = false;
    }
    openEnd_ = tokens_.size();
  }
  chunkHist_.Clear();
  if (force) {
    emitter_.WriteBlock(tokens_.data(), tokens_.size(), true);
    tokens_.clear();
    openEnd_ = 0;
    openHist_.Clear();
    openBitsKnown_ = false;
  }
}
