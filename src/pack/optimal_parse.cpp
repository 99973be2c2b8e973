// The optimal parse of level 5: instead of deciding match by match, it
// looks at every match found over a window of positions and picks the path
// of literals and matches that costs the fewest bits, with each symbol
// priced by its code length. Every node of the window carries the decoder's
// distance state of its cheapest path, so recent-distance and repeat codes
// are priced where they really apply.
//
// Prices and path depend on each other: the first pass prices with code
// lengths that follow the segment's own counts as it goes; each later pass
// prices every region with the code lengths of the symbols the pass before
// chose there, which is close to what the block tables will be.
#include "pack/segment_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Nodes per window: a path that no match jumps over ends the window sooner.
const uint32_t WindowNodes = 4096;
const int OptimalPasses = 2;
const int32_t Unreached = INT32_MAX;

}  // namespace

// Finds the matches at every position of the segment once; the passes
// differ only in prices. After a match of niceLength or more, the positions
// it covers are entered but not searched: the parse takes such a match
// whole.
void SegmentParser::CollectMatches(uint32_t pos) {
  const uint32_t size = end - pos;
  matchStart.assign(size + 1, 0);
  matchList.clear();
  MatchCandidate found[MatchFinder::MaxCandidates];
  uint32_t skipUntil = pos;
  for (uint32_t p = pos; p < end; p++) {
    matchStart[p - pos] = uint32_t(matchList.size());
    if (p < skipUntil) continue;
    while (insertedUpTo < p) finder.Insert(insertedUpTo++);
    int n = finder.Find(p, std::min(MaxMatch, end - p), found);
    matchList.insert(matchList.end(), found, found + n);
    if (n > 0 && found[n - 1].length >= params.niceLength) skipUntil = p + found[n - 1].length;
  }
  matchStart[size] = uint32_t(matchList.size());
  while (insertedUpTo < end) finder.Insert(insertedUpTo++);
}

void SegmentParser::ParseOptimal(uint32_t pos) {
  CollectMatches(pos);
  const uint32_t startRecent[4] = {recent[0], recent[1], recent[2], recent[3]};
  const uint32_t startLastDistance = lastDistance, startLastLength = lastLength;
  const uint32_t regions = (end - pos + OptimalRegionSize - 1) / OptimalRegionSize;
  std::vector<Histograms> regionHist(regions);
  std::vector<Prices> regionPrices(regions);
  const Prices* passPrices = nullptr;
  for (int pass = 0; pass < OptimalPasses; pass++) {
    const bool last = pass == OptimalPasses - 1;
    if (pass > 0) {
      memcpy(recent, startRecent, sizeof(recent));
      lastDistance = startLastDistance;
      lastLength = startLastLength;
      steps->clear();
    }
    for (Histograms& h : regionHist) h.Clear();
    regionCounts = last ? nullptr : regionHist.data();
    for (uint32_t p = pos; p < end;) p = ParseWindow(p, passPrices);
    if (last) break;
    for (uint32_t r = 0; r < regions; r++) {
      CodeLengths lengths;
      BuildLengths(regionHist[r], lengths);
      regionPrices[r].Update(lengths, regionHist[r]);
    }
    passPrices = regionPrices.data();
  }
  regionCounts = nullptr;
}

// Relaxes every way out of node i (at position pos + i): a literal, the last
// match repeated, the recent distances at every length, and each match
// found at every length that it is the nearest one for.
void SegmentParser::ExpandNode(uint32_t i, uint32_t pos, uint32_t& matchReach, const Prices& pr) {
  Node& node = nodes[i];
  const uint32_t p = pos + i;
  const uint32_t avail = std::min(MaxMatch, end - p);
  const int32_t base = node.price;
  auto relax = [&](uint32_t length, int32_t price, uint16_t symbol, uint32_t distance) {
    Node& to = nodes[i + length];
    if (price < to.price) {
      to.price = price;
      to.from = i;
      to.symbol = symbol;
      to.length = uint16_t(length);
      to.distance = distance;
    }
  };
  for (; nodesReady < i + std::max(avail, 1u); nodesReady++) nodes[nodesReady + 1].price = Unreached;
  relax(1, base + pr.main[finder.At(p)], 0, 0);
  if (avail < 2) return;
  uint32_t reach = 1;

  if (node.lastLength != 0 && node.lastLength <= avail && finder.Reachable(p, node.lastDistance) &&
      finder.MatchLength(p, node.lastDistance, node.lastLength) == node.lastLength) {
    relax(node.lastLength, base + pr.main[RepeatLastCode], RepeatLastCode, node.lastDistance);
    reach = std::max(reach, node.lastLength);
  }
  for (int k = 0; k < 4; k++) {
    const uint32_t d = node.recent[k];
    bool seen = false;
    for (int j = 0; j < k; j++) seen |= node.recent[j] == d;
    if (seen || !finder.Reachable(p, d)) continue;
    const uint32_t len = finder.MatchLength(p, d, std::min(MaxRecentMatch, avail));
    const int32_t symbolPrice = base + pr.main[RecentDistanceCode + k];
    for (uint32_t l = 2; l <= len; l++) {
      const uint32_t slot = Tables.lengthSlot[l - 2];
      relax(l, symbolPrice + pr.repeatLength[slot] + LengthBits[slot] * 16, uint16_t(RecentDistanceCode + k), d);
    }
    reach = std::max(reach, len);
  }

  const MatchCandidate* c = matchList.data() + matchStart[p - segmentStart];
  const MatchCandidate* cEnd = matchList.data() + matchStart[p - segmentStart + 1];
  uint32_t shorter = 1;  // lengths up to here have a nearer match
  for (; c < cEnd; c++) {
    const uint32_t d = c->distance, len = std::min(c->length, avail);
    const uint32_t bonus = DistanceBonus(d);
    uint32_t l = shorter + 1;
    shorter = len;
    if (l == 2) {
      if (d <= 256) {
        const uint32_t slot = Tables.shortSlot[d - 1];
        relax(2, base + pr.main[ShortMatchCode + slot] + ShortDistanceBits[slot] * 16, MatchCode, d);
      }
      l = 3;
    }
    l = std::max(l, NewMatchMinLength + bonus);
    const uint32_t top = std::min(len, MaxNewMatch + bonus);
    if (l > top) continue;
    const uint32_t slot = DistanceSlot(d - 1);
    const uint32_t bits = DistanceSlots.bits[slot];
    int32_t distancePrice = base + pr.distance[slot];
    if (slot >= LowDistanceFirstSlot) {
      distancePrice += int32_t(bits - LowDistanceBits) * 16 + pr.low[(d - 1 - DistanceSlots.base[slot]) & 15];
    } else {
      distancePrice += int32_t(bits) * 16;
    }
    for (; l <= top; l++) {
      const uint32_t lengthSlot = Tables.lengthSlot[l - NewMatchMinLength - bonus];
      relax(l, distancePrice + pr.main[MatchCode + lengthSlot] + LengthBits[lengthSlot] * 16, MatchCode, d);
    }
    reach = std::max(reach, top);
  }
  matchReach = std::max(matchReach, i + reach);
}

// Parses from pos to the end of one window and takes its cheapest path;
// returns where the next window starts.
uint32_t SegmentParser::ParseWindow(uint32_t pos, const Prices* regionPrices) {
  const uint32_t limit = std::min(WindowNodes, end - pos);
  if (nodes.size() < WindowNodes + MaxMatch + 1) nodes.resize(WindowNodes + MaxMatch + 1);
  const MatchCandidate* first = matchList.data() + matchStart[pos - segmentStart];
  const MatchCandidate* firstEnd = matchList.data() + matchStart[pos - segmentStart + 1];
  // A long match at the start is taken at once, with the code that saves
  // the most: the last match repeated, a recent distance or a new one.
  if (firstEnd != first && firstEnd[-1].length >= params.niceLength) {
    const MatchCandidate& m = firstEnd[-1];
    const Prices& pr = regionPrices ? regionPrices[(pos - segmentStart) / OptimalRegionSize] : prices;
    const uint32_t bonus = DistanceBonus(m.distance);
    const uint32_t newLength = std::min(m.length, MaxNewMatch + bonus);
    const uint32_t lengthSlot = Tables.lengthSlot[newLength - NewMatchMinLength - bonus];
    const uint32_t slot = DistanceSlot(m.distance - 1);
    Choice best{MatchCode, newLength, m.distance, 0};
    best.gain = int32_t(newLength) * pr.literalAverage -
                (pr.main[MatchCode + lengthSlot] + LengthBits[lengthSlot] * 16 + pr.distance[slot] +
                 int32_t(DistanceSlots.bits[slot]) * 16);
    auto consider = [&](uint16_t symbol, uint32_t length, int32_t price) {
      const int32_t gain = int32_t(length) * pr.literalAverage - price;
      if (gain > best.gain) best = Choice{symbol, length, m.distance, gain};
    };
    if (lastDistance == m.distance && lastLength != 0 && lastLength <= m.length) {
      consider(RepeatLastCode, lastLength, pr.main[RepeatLastCode]);
    }
    for (int k = 0; k < 4; k++) {
      if (recent[k] != m.distance) continue;
      const uint32_t length = std::min(m.length, MaxRecentMatch);
      const uint32_t s = Tables.lengthSlot[length - RecentMatchMinLength];
      consider(uint16_t(RecentDistanceCode + k), length,
               pr.main[RecentDistanceCode + k] + pr.repeatLength[s] + LengthBits[s] * 16);
      break;
    }
    Take(pos, best);
    return pos + best.length;
  }

  nodes[0].price = 0;
  memcpy(nodes[0].recent, recent, sizeof(recent));
  nodes[0].lastDistance = lastDistance;
  nodes[0].lastLength = lastLength;
  nodesReady = 0;
  uint32_t matchReach = 0;
  uint32_t i = 0;
  for (; i < limit; i++) {
    Node& node = nodes[i];
    if (i > 0) {
      // Every path passes through a node that no match jumps over.
      if (i >= matchReach) break;
      const Node& from = nodes[node.from];
      memcpy(node.recent, from.recent, sizeof(node.recent));
      node.lastDistance = from.lastDistance;
      node.lastLength = from.lastLength;
      if (node.symbol != 0 && node.symbol != RepeatLastCode) {
        const bool recentMatch = node.symbol >= RecentDistanceCode && node.symbol < ShortMatchCode;
        PromoteRecent(node.recent, recentMatch ? node.symbol - RecentDistanceCode : NewDistanceIndex, node.distance);
        node.lastDistance = node.distance;
        node.lastLength = node.length;
      }
      // A long match here ends the window: the next one takes it.
      const MatchCandidate* c = matchList.data() + matchStart[pos + i - segmentStart];
      const MatchCandidate* cEnd = matchList.data() + matchStart[pos + i - segmentStart + 1];
      if (cEnd != c && cEnd[-1].length >= params.niceLength) break;
    }
    const Prices& pr = regionPrices ? regionPrices[(pos + i - segmentStart) / OptimalRegionSize] : prices;
    ExpandNode(i, pos, matchReach, pr);
  }

  // Back from node i to the start, then the path forwards.
  uint32_t path[WindowNodes + 1];
  uint32_t count = 0;
  for (uint32_t k = i; k > 0; k = nodes[k].from) path[count++] = k;
  uint32_t at = pos;
  while (count > 0) {
    const Node& n = nodes[path[--count]];
    Take(at, Choice{n.symbol, n.symbol == 0 ? 1u : n.length, n.distance, 0});
    at += n.symbol == 0 ? 1 : n.length;
  }
  return at;
}
