// Match search over the encoder's history: hash chains over 4-byte prefixes
// reaching back almost the whole 4 MB window, plus one-entry tables for the
// nearest 3-byte and 2-byte repeats (the only places where such short
// matches pay). Positions are logical: they count every byte ever appended,
// so the chain tables never need rebasing when the buffer slides; only the
// bytes move.
#pragma once

#include <cstdint>
#include <vector>

#include "format/lz_stream.h"

struct MatchCandidate {
  uint32_t length;
  uint32_t distance;
};

class MatchFinder {
public:
  static constexpr uint32_t WindowSize = LzWindowSize;
  // A little short of the window, so that sliding the buffer never has to
  // keep bytes that some match could still want while the parser holds back
  // its look-ahead.
  static constexpr uint32_t MaxDistance = WindowSize - 0x1000;
  static constexpr uint32_t MaxCandidates = 40;

  // chainDepth: chain links followed per search; niceLength: a match this
  // long ends the search; goodLength: once a match this long is found, only
  // a quarter of the remaining links are followed; hashBits: size of the chain heads (a small table
  // stays in cache, a large one keeps chains short on big inputs);
  // shortMatches: look for 2- and 3-byte repeats too.
  MatchFinder(int chainDepth, uint32_t niceLength, uint32_t hashBits = 20, bool shortMatches = true,
              uint32_t goodLength = 0xFFFFFFFFu);

  // Forgets all history: later matches reach back no further than the next
  // byte appended.
  void StartFresh();
  // Appends bytes, sliding old history out when the buffer is full. At most
  // WindowSize bytes per call.
  void Append(const uint8_t* data, uint32_t count);
  // Logical positions are 32-bit. Long before they wrap, the owner drops
  // all history before pos (a lost match chance per GB of input) and goes
  // on at the returned position, which holds the same byte. After a restart
  // at least 3 GB can follow before positions wrap.
  bool NeedsRestart(uint32_t pos) const { return pos > 0x40000000u; }
  uint32_t RestartAt(uint32_t pos);

  uint32_t End() const { return end; }  // logical position after the last byte
  uint8_t At(uint32_t pos) const { return buffer[pos - base]; }
  const uint8_t* Pointer(uint32_t pos) const { return buffer.data() + (pos - base); }
  // True when the byte at pos - distance is history the extractor also has.
  bool Reachable(uint32_t pos, uint32_t distance) const {
    return distance != 0 && distance <= MaxDistance && distance <= pos - lowLimit;
  }
  // Number of equal bytes at pos and pos - distance, at most maxLength.
  uint32_t MatchLength(uint32_t pos, uint32_t distance, uint32_t maxLength) const;

  // Enters pos into the tables; needs 4 bytes at pos (fewer are skipped).
  void Insert(uint32_t pos);
  // Enters [from, to) into the 4-byte chains only: for history far enough
  // back that the nearest 2- and 3-byte repeats never land there.
  void InsertFar(uint32_t from, uint32_t to);
  // Searches for matches at pos of at most maxLength bytes (pos must not be
  // inserted yet). Fills out[] with candidates of strictly growing length,
  // each the nearest found of its length; returns their number.
  int Find(uint32_t pos, uint32_t maxLength, MatchCandidate* out);

private:
  uint32_t Hash4(uint32_t pos) const;
  uint32_t Hash3(uint32_t pos) const;
  uint32_t Hash2(uint32_t pos) const;

  int chainDepth;
  uint32_t niceLength;
  uint32_t goodLength;
  uint32_t hashBits;
  bool shortMatches;
  std::vector<uint8_t> buffer;   // 2 windows, holding [base, end)
  uint32_t base = 0;             // logical position of buffer[0]
  uint32_t end = 0;
  uint32_t lowLimit = 0;         // history starts here
  std::vector<uint32_t> head4, chain, head3, head2;
};
