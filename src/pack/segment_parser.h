// The parse of the LZ encoder. An entry is parsed in segments of SegmentSize bytes, each on its own
// match finder that sees the bytes before the segment (SegmentHistory), so that
// segments can be parsed at the same time. A segment's parse never depends
// on another's: each starts from a fixed state (the first from the state
// the previous entry left, later ones from scratch), so the output is the
// same whatever the number of threads. The steps are then turned into
// symbols one after another against the decoder's real state.
#pragma once

#include "pack/lz_symbols.h"
#include "pack/match_finder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct LevelParams {
  int chainDepth;
  uint32_t niceLength;
  int lazySteps;
  uint32_t priceChunk;  // tokens between reprices of the parse
  // Tokens per chunk that the block splitter joins into blocks by cost:
  // smaller chunks put block ends nearer to where the statistics change,
  // at more estimates.
  uint32_t blockChunk;
  uint32_t hashBits;
  bool shortMatches;
  // After this many literals in a row, search only every fourth position
  // (0: always search): incompressible stretches cost far less, and a match
  // starting in them is found at most three bytes late.
  uint32_t skipAfter;
  // A match this long cuts the chain search short (see MatchFinder).
  uint32_t goodLength;
  // A match this long is taken without looking at later starts.
  uint32_t lazyLength;
  // Instead of the lazy choice, the cheapest path through every match
  // found (see ParseOptimal); the lazy fields are then unused.
  bool optimal;
};

inline constexpr uint32_t SegmentSize = 0x100000;
// The bytes before a segment that its matches may reach: all that the
// finder can, for the optimal parse, where a match into the window's far
// end still saves literals (on executables 0.35% against 3 MB); less for
// the lazy levels, where entering the history costs as much as parsing it.
inline constexpr uint32_t HistorySize = MatchFinder::MaxDistance;
inline constexpr uint32_t LazyHistorySize = 0x300000;
inline uint32_t SegmentHistory(bool optimal) { return optimal ? HistorySize : LazyHistorySize; }
// Every segment enters its history into a fresh match finder, which costs
// about as much per byte as parsing it. The lazy parse cuts large entries
// into at most this many longer segments instead, so that the history is a
// smaller share of the work while there are still enough segments to keep
// many threads busy. The optimal parse keeps SegmentSize: its match lists
// grow with the segment.
inline constexpr uint32_t SegmentsPerEntry = 16;
inline uint32_t SegmentLength(uint32_t entrySize, bool optimal) {
  const uint32_t Granule = 0x10000;
  const uint32_t even = (entrySize / SegmentsPerEntry + Granule - 1) / Granule * Granule;
  return optimal ? SegmentSize : std::max(SegmentSize, even);
}
// The optimal parse prices its later passes with the code lengths of what
// the pass before it chose within each region of this many bytes.
inline constexpr uint32_t OptimalRegionSize = 0x8000;

struct Choice {
  uint16_t symbol = 0;  // 0 means literal
  uint32_t length = 1;
  uint32_t distance = 0;
  int32_t gain = 0;  // 1/16 bits saved against literals
};

// One step of a segment's parse: a run of literals (symbol 0, length the
// run), or a match with the symbol the parser meant for it: RepeatLastCode, a
// recent distance, or MatchCode for a new distance (short or long).
struct Step {
  uint16_t symbol;
  uint16_t length;
  uint32_t distance;
};

// The decoder state a parse may assume at its start, and its prices.
struct ParseStart {
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  Prices prices;
};

class SegmentParser {
public:
  explicit SegmentParser(const LevelParams& params)
      : params(params),
        finder(params.chainDepth, params.niceLength, params.hashBits, params.shortMatches, params.goodLength) {}

  // Parses bytes[historySize, historySize + size); matches may reach back
  // into the history before it.
  void Parse(const uint8_t* bytes, uint32_t historySize, uint32_t size, const ParseStart& start,
             std::vector<Step>& out);

private:
  void Feed(uint32_t pos);
  Choice Evaluate(uint32_t pos);
  int32_t NewMatchCost(uint32_t length, uint32_t distance) const;
  int32_t RecentMatchCost(int index, uint32_t length) const;
  void Take(uint32_t pos, const Choice& c);
  void Count(const Token& t, uint32_t pos);
  void ParseLazy(uint32_t pos);

  // The optimal parse (optimal_parse.cpp).
  struct Node {
    int32_t price;    // 1/16 bits from the window's start
    uint32_t from;    // node the cheapest path comes from
    uint16_t symbol;  // how it came: 0 a literal, else the match's Step symbol
    uint16_t length;
    uint32_t distance;
    // The decoder's state at this node on that path (set when expanded).
    uint32_t recent[4];
    uint32_t lastDistance;
    uint32_t lastLength;
  };
  void ParseOptimal(uint32_t pos);
  void CollectMatches(uint32_t pos);
  uint32_t ParseWindow(uint32_t pos, const Prices* regionPrices);
  void ExpandNode(uint32_t i, uint32_t pos, uint32_t& matchReach, const Prices& prices);

  LevelParams params;
  MatchFinder finder;
  Prices prices;
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint32_t insertedUpTo = 0;
  uint32_t end = 0;
  // The segment's bytes still to go into the finder start at
  // source[finder.End() - sourceBase].
  const uint8_t* source = nullptr;
  uint32_t sourceBase = 0;
  Histograms counts;  // tokens since the prices were last set
  uint32_t counted = 0;
  std::vector<Step>* steps = nullptr;
  uint32_t segmentStart = 0;
  Histograms* regionCounts = nullptr;  // set while a pass counts per region

  // Optimal parse: the matches found at each position of the segment
  // (matchList[matchStart[k]..matchStart[k + 1]) for position k), and the
  // nodes of the window being parsed.
  std::vector<uint32_t> matchStart;
  std::vector<MatchCandidate> matchList;
  std::vector<Node> nodes;
  uint32_t nodesReady = 0;  // nodes after the first up to here are set up
};
