#include "pack/lz_block_splitter.h"

namespace {

// Chunks per group: enough that a block can take in the chunks worth
// joining, few enough that the joins stay cheap to find.
const size_t GroupChunks = 32;
// The decoder reads a block's tables once; past this many tokens a block
// gains little from more and its estimate grows stale.
const size_t MaxBlockTokens = 0x40000;

}  // namespace

void LzBlockSplitter::Add(const Token& t) {
  tokens_.push_back(t);
  chunkHist_.Count(t, true);
  if (tokens_.size() - chunkStart_ >= chunk_) CloseChunk();
}

void LzBlockSplitter::CloseChunk() {
  if (tokens_.size() == chunkStart_) return;
  const uint64_t bits = EstimateBlockBits(chunkHist_, emitter_.PreviousLengths());
  spans_.push_back(Span{tokens_.size(), chunkHist_, bits});
  chunkHist_.Clear();
  chunkStart_ = tokens_.size();
  if (spans_.size() >= GroupChunks) {
    JoinByCost();
    WriteSpans(false);
  }
}

void LzBlockSplitter::Finish() {
  CloseChunk();
  JoinByCost();
  WriteSpans(true);
}

// Joins neighbouring spans, the pair that saves the most bits first.
// saving[k] is what joining spans k and k + 1 saves (0: nothing, or too
// large a block), with the joined estimate in joinedBits[k].
void LzBlockSplitter::JoinByCost() {
  if (spans_.size() < 2) return;
  std::vector<int64_t> saving(spans_.size() - 1);
  std::vector<uint64_t> joinedBits(spans_.size() - 1);
  auto price = [&](size_t k) {
    const size_t start = k == 0 ? 0 : spans_[k - 1].end;
    saving[k] = 0;
    if (spans_[k + 1].end - start > MaxBlockTokens) return;
    Histograms both = spans_[k].hist;
    both.Add(spans_[k + 1].hist);
    joinedBits[k] = EstimateBlockBits(both, emitter_.PreviousLengths());
    saving[k] = int64_t(spans_[k].bits + spans_[k + 1].bits) - int64_t(joinedBits[k]);
  };
  for (size_t k = 0; k + 1 < spans_.size(); k++) price(k);
  for (;;) {
    size_t best = 0;
    for (size_t k = 1; k < saving.size(); k++) {
      if (saving[k] > saving[best]) best = k;
    }
    if (saving.empty() || saving[best] <= 0) break;
    spans_[best].hist.Add(spans_[best + 1].hist);
    spans_[best].end = spans_[best + 1].end;
    spans_[best].bits = joinedBits[best];
    spans_.erase(spans_.begin() + ptrdiff_t(best) + 1);
    saving.erase(saving.begin() + ptrdiff_t(best));
    joinedBits.erase(joinedBits.begin() + ptrdiff_t(best));
    if (best < saving.size()) price(best);
    if (best > 0) price(best - 1);
  }
}

void LzBlockSplitter::WriteSpans(bool entryEnds) {
  const size_t keep = entryEnds ? 0 : 1;
  size_t start = 0;
  for (size_t k = 0; k + keep < spans_.size(); k++) {
    emitter_.WriteBlock(tokens_.data() + start, spans_[k].end - start, entryEnds && k + 1 == spans_.size());
    start = spans_[k].end;
  }
  if (entryEnds && spans_.empty()) emitter_.WriteBlock(tokens_.data(), 0, true);
  tokens_.erase(tokens_.begin(), tokens_.begin() + ptrdiff_t(start));
  spans_.erase(spans_.begin(), spans_.end() - ptrdiff_t(keep));
  for (Span& s : spans_) s.end -= start;
  chunkStart_ = tokens_.size();
}
