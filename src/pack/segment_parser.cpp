#include "pack/segment_parser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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

// A lazy parse longer than the finder's window gets its bytes a little at
// a time: never more than the finder's slack (WindowSize - MaxDistance)
// ahead of the position searched, so that sliding its buffer keeps every
// byte a match from here on can reach, and always a longest match ahead.
void SegmentParser::Feed(uint32_t pos) {
  const uint32_t FeedLow = 0x400, FeedAhead = MatchFinder::WindowSize - MatchFinder::MaxDistance;
  static_assert(FeedLow > MaxMatch + 8 && FeedAhead > FeedLow);
  const uint32_t have = finder.End();
  if (have >= end || have >= pos + FeedLow) return;
  finder.Append(source + (have - sourceBase), std::min(end, pos + FeedAhead) - have);
}

Choice SegmentParser::Evaluate(uint32_t pos) {
  Feed(pos);
  while (insertedUpTo < pos) finder.Insert(insertedUpTo++);
  Choice best;
  uint32_t maxLength = std::min(MaxMatch, end - pos);
  if (maxLength < 2) return best;
  const int32_t lit = prices.literalAverage;
  // What the covered bytes would cost as literals: their own prices for the
  // first bytes, where short matches are decided, the average beyond. The
  // sums are made as far as a candidate needs them: most positions have
  // none or only short ones.
  const uint32_t PricedBytes = 16;
  int32_t literalPrefix[PricedBytes + 1];
  literalPrefix[0] = 0;
  uint32_t priced = 0;
  const uint8_t* bytes = finder.Pointer(pos);
  auto consider = [&](uint16_t symbol, uint32_t length, uint32_t distance, int32_t cost) {
    const uint32_t head = std::min(length, PricedBytes);
    for (; priced < head; priced++) {
      literalPrefix[priced + 1] = literalPrefix[priced] + (priced < maxLength ? prices.main[bytes[priced]] : lit);
    }
    int32_t covered = literalPrefix[head] + int32_t(length - head) * lit;
    int32_t gain = covered - cost;
    if (gain > best.gain) best = Choice{symbol, length, distance, gain};
  };
  if (lastLength != 0 && lastLength <= maxLength && finder.Reachable(pos, lastDistance) &&
      bytes[0] == bytes[-int64_t(lastDistance)] && finder.MatchLength(pos, lastDistance, lastLength) == lastLength) {
    consider(RepeatLastCode, lastLength, lastDistance, prices.main[RepeatLastCode]);
  }
  for (int i = 0; i < 4; i++) {
    uint32_t d = recent[i];
    // Most recent distances fail at once: the first two bytes decide that
    // without a call.
    if (!finder.Reachable(pos, d) || bytes[0] != bytes[-int64_t(d)] || bytes[1] != bytes[1 - int64_t(d)]) continue;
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
// once it has enough of them; and, while regions are being counted (see
// ParseOptimal), for the region of the segment where it starts.
void SegmentParser::Count(const Token& t, uint32_t pos) {
  if (regionCounts) regionCounts[(pos - segmentStart) / OptimalRegionSize].Count(t, true);
  counts.Count(t, true);
  if (++counted < params.priceChunk) return;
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
    Count(Token{finder.At(pos), 0, 0}, pos);
    return;
  }
  steps->push_back(Step{c.symbol, uint16_t(c.length), c.distance});
  if (c.symbol == RepeatLastCode) {
    Count(Token{RepeatLastCode, 0, c.distance}, pos);
    return;
  }
  if (c.symbol < ShortMatchCode) {
    PromoteRecent(recent, c.symbol - RecentDistanceCode, c.distance);
    Count(Token{c.symbol, uint16_t(c.length), c.distance}, pos);
  } else {
    PromoteRecent(recent, NewDistanceIndex, c.distance);
    Count(NewMatchToken(c.length, c.distance), pos);
  }
  lastDistance = c.distance;
  lastLength = c.length;
}

void SegmentParser::Parse(const uint8_t* bytes, uint32_t historySize, uint32_t size, const ParseStart& start,
                          std::vector<Step>& out) {
  if (finder.NeedsRestart(finder.End() + historySize + size)) finder.RestartAt(finder.End());
  finder.StartFresh();
  uint32_t pos = finder.End();
  source = bytes;
  sourceBase = pos;
  // The optimal parse takes its segment at once, after the history (the
  // finder keeps a window of it when its buffer slides); the lazy one
  // through Feed.
  finder.Append(bytes, historySize);
  if (params.optimal) finder.Append(bytes + historySize, size);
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
  segmentStart = pos;
  regionCounts = nullptr;
  if (params.optimal) {
    ParseOptimal(pos);
  } else {
    ParseLazy(pos);
  }
}

// Lazy matching: a match found at pos is taken only when starting one or two
// bytes later would not save more.
void SegmentParser::ParseLazy(uint32_t pos) {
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
