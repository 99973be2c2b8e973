#include "pack/lz_entry_parser.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "format/lz_stream.h"

namespace {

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

}  // namespace

void LzEntryParser::Reset() {
  memset(recent_, 0, sizeof(recent_));
  lastDistance_ = lastLength_ = 0;
  filterRecords_.Reset();
  stream_.clear();
}

// Appends an entry to the window mirror, keeping the HistorySize bytes
// before the next entry that its parse may reach.
void LzEntryParser::TakeIntoWindow(const uint8_t* data, size_t size) {
  if (size >= HistorySize) {
    stream_.assign(data + size - HistorySize, data + size);
    return;
  }
  stream_.insert(stream_.end(), data, data + size);
  if (stream_.size() > HistorySize) stream_.erase(stream_.begin(), stream_.end() - HistorySize);
}

void LzEntryParser::Parse(const uint8_t* data, size_t size) {
  recordPool_.clear();
  filterBlocks_.clear();
  nextFilter_ = 0;
  if (stream_.size() > HistorySize) stream_.erase(stream_.begin(), stream_.end() - HistorySize);
  entryOffset_ = uint32_t(stream_.size());
  stream_.insert(stream_.end(), data, data + size);
  // Filtered blocks go into the window transformed: the decoder's window
  // holds the transformed bytes too, and undoes the filter on output.
  if (useFilters_) FilterEntry(data, uint32_t(size));
  ParseAndTake(uint32_t(size));
  EmitFilterRecords(uint32_t(size), 0);
}

// Queues the records of filter blocks that start within [pos, pos + length)
// before the token that covers them; each names its block by the distance
// from the write position at the record.
void LzEntryParser::EmitFilterRecords(uint32_t pos, uint32_t length) {
  while (nextFilter_ < filterBlocks_.size()) {
    const FilterBlock& block = filterBlocks_[nextFilter_];
    uint32_t start = uint32_t(block.start);
    if (start >= pos + length) break;
    assert(start >= pos);
    uint32_t offset = uint32_t(recordPool_.size());
    filterRecords_.Write(block, start - pos, recordPool_);
    splitter_.Add(Token{FilterCode, uint16_t(recordPool_.size() - offset), offset});
    if (block.kind == FilterKind::E8E9) stats_.e8e9Blocks++;
    if (block.kind == FilterKind::Delta) stats_.deltaBlocks++;
    nextFilter_++;
  }
}

// Turns a parsed match into its symbol against the decoder's state. The
// symbol the parser meant holds where the decoder agrees (always, once a
// segment's first few matches have set the recent distances); where it
// does not, the distance is looked up among the recent ones, then coded as
// a new one, and a match no symbol can carry becomes literals.
void LzEntryParser::TakeMatch(uint32_t pos, const Step& s) {
  const uint32_t length = s.length, distance = s.distance;
  int recentIndex = -1;
  if (s.symbol == RepeatLastCode && lastLength_ == length && lastDistance_ == distance) {
    EmitFilterRecords(pos, length);
    splitter_.Add(Token{RepeatLastCode, 0, distance});
    return;
  }
  if (s.symbol >= RecentDistanceCode && s.symbol < ShortMatchCode && recent_[s.symbol - RecentDistanceCode] == distance) {
    recentIndex = s.symbol - RecentDistanceCode;
  } else if (s.symbol < ShortMatchCode && length <= MaxRecentMatch) {
    for (int i = 0; i < 4 && recentIndex < 0; i++) {
      if (recent_[i] == distance) recentIndex = i;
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
  PromoteRecent(recent_, recentIndex, distance);
  lastDistance_ = distance;
  lastLength_ = length;
  EmitFilterRecords(pos, length);
  splitter_.Add(t);
}

void LzEntryParser::TakeLiterals(uint32_t pos, uint32_t count) {
  const uint8_t* bytes = stream_.data() + entryOffset_;
  for (uint32_t k = 0; k < count; k++) {
    EmitFilterRecords(pos + k, 1);
    splitter_.Add(Token{bytes[pos + k], 0, 0});
  }
}

// Plans the entry's filters and applies them to its copy in the window, a
// chunk per task.
void LzEntryParser::FilterEntry(const uint8_t* data, uint32_t size) {
  std::vector<std::vector<FilterBlock>> planned((size + FilterChunk - 1) / FilterChunk);
  uint8_t* window = stream_.data() + entryOffset_;
  RunParallel(planned.size(), threads_, [&](size_t k) {
    const uint32_t from = uint32_t(k) * FilterChunk;
    PlanFilters(data, from, std::min(size, from + FilterChunk), planned[k]);
    for (const FilterBlock& b : planned[k]) ApplyFilter(b, data + b.start, window + b.start);
  });
  for (const std::vector<FilterBlock>& chunk : planned) filterBlocks_.insert(filterBlocks_.end(), chunk.begin(), chunk.end());
}

void LzEntryParser::TakeSteps(uint32_t& pos, const std::vector<Step>& steps) {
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
// several threads, `threads_` workers parse while this thread takes each
// segment as soon as it is parsed, so that the serial half of the encoder
// overlaps the parallel one.
void LzEntryParser::ParseAndTake(uint32_t size) {
  const uint32_t segment = SegmentLength(size, params_.optimal);
  const size_t count = (size + segment - 1) / segment;
  if (count == 0) return;
  ParseStart first, fresh;
  memcpy(first.recent, recent_, sizeof(recent_));
  first.lastDistance = lastDistance_;
  first.lastLength = lastLength_;
  first.prices = prices_;
  fresh.prices.SetDefaults();
  const size_t workers = std::min(size_t(threads_), count);
  while (parsers_.size() < workers) parsers_.push_back(std::make_unique<SegmentParser>(params_));

  std::vector<std::vector<Step>> steps(count);
  auto parse = [&](SegmentParser* parser, size_t k) {
    const uint32_t start = entryOffset_ + uint32_t(k * segment);
    // The first segment of a solid entry may reach into earlier entries.
    const uint32_t floor = k == 0 ? 0 : entryOffset_;
    const uint32_t history = std::min(start - floor, SegmentHistory(params_.optimal));
    const uint32_t length = std::min<uint32_t>(segment, entryOffset_ + size - start);
    parser->Parse(stream_.data() + start - history, history, length, k == 0 ? first : fresh, steps[k]);
  };
  uint32_t pos = 0;
  auto take = [&](size_t k) {
    const uint32_t before = pos;
    TakeSteps(pos, steps[k]);
    if (progress_ != nullptr) progress_->BytesPacked(pos - before);
  };
  if (workers == 1) {
    for (size_t k = 0; k < count; k++) {
      parse(parsers_[0].get(), k);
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
  for (size_t w = 0; w < workers; w++) pool.emplace_back(work, parsers_[w].get());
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
