/*
 * Finds earlier occurrences of the bytes at a position. Bytes are appended into one buffer holding
 * logical positions base to end. Insert files a position under a 4-byte hash head, chained through
 * the slot at the position modulo WindowSize, and, with shortMatches, under single-slot 2- and
 * 3-byte heads. Find reads these and returns candidates of strictly growing length.
 */
#include "pack/match_finder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

const uint32_t Hash3Bits = 16;
// After Append keeps one window of history, another window of bytes fits before the next move.
const uint32_t BufferSize = 2 * MatchFinder::WindowSize;

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

}  // namespace

MatchFinder::MatchFinder(int chainDepth, uint32_t niceLength, uint32_t hashBits, bool shortMatches,
                         uint32_t goodLength)
    : chainDepth(chainDepth),
      niceLength(niceLength),
      goodLength(goodLength),
      hashBits(hashBits),
      shortMatches(shortMatches),
      buffer(BufferSize + 8),
      head4(size_t(1) << hashBits),
      chain(WindowSize),
      head3(size_t(1) << Hash3Bits),
      head2(size_t(1) << 16) {
  // Position 0 is never a valid candidate while lowLimit is above it; start
  // the logical count at 1 so that the zeroed tables mean "nothing".
  base = end = lowLimit = 1;
}

void MatchFinder::StartFresh() { lowLimit = end; }

// Clears every table and moves the bytes from pos on so that pos becomes logical position 1; kept
// positions must be inserted again.
uint32_t MatchFinder::RestartAt(uint32_t pos) {
  std::fill(head4.begin(), head4.end(), 0);
  std::fill(head3.begin(), head3.end(), 0);
  std::fill(head2.begin(), head2.end(), 0);
  std::fill(chain.begin(), chain.end(), 0);
  uint32_t keep = end - pos;
  memmove(buffer.data(), Pointer(pos), keep);
  base = lowLimit = 1;
  end = base + keep;
  return base;
}

void MatchFinder::Append(const uint8_t* data, uint32_t count) {
  assert(count <= WindowSize);
  // Example: holding 2W - 10 bytes and adding 20, the last W bytes move down and base becomes end
  // - W.
  if (end - base + count > BufferSize) {
    // Keep the last window of history; the caller never parses further back.
    uint32_t keep = std::min(end - base, WindowSize);
    memmove(buffer.data(), buffer.data() + (end - keep - base), keep);
    base = end - keep;
  }
  memcpy(buffer.data() + (end - base), data, count);
  end += count;
}

uint32_t MatchFinder::Hash4(uint32_t pos) const {
  return (Load32(Pointer(pos)) * 2654435761u) >> (32 - hashBits);
}

uint32_t MatchFinder::Hash3(uint32_t pos) const {
  return ((Load32(Pointer(pos)) << 8) * 2654435761u) >> (32 - Hash3Bits);
}

uint32_t MatchFinder::Hash2(uint32_t pos) const {
  const uint8_t* p = Pointer(pos);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t MatchFinder::MatchLength(uint32_t pos, uint32_t distance, uint32_t maxLength) const {
  const uint8_t* a = Pointer(pos);
  const uint8_t* b = a - distance;
  uint32_t len = 0;
  while (len + 8 <= maxLength) {
    uint64_t x = Load64(a + len) ^ Load64(b + len);
    // On a little-endian host, a first difference at byte 3 sets a bit in 24..31, so ctz/8 gives
    // 3.
    if (x != 0) return len + uint32_t(__builtin_ctzll(x) >> 3);
    len += 8;
  }
  while (len < maxLength && a[len] == b[len]) len++;
  return len;
}

void MatchFinder::Insert(uint32_t pos) {
  // With fewer than four bytes left, a 4-byte load would pass end, so only the 2-byte head is set.
  if (end - pos < 4) {
    if (end - pos >= 2) head2[Hash2(pos)] = pos;
    return;
  }
  uint32_t h = Hash4(pos);
  chain[pos & (WindowSize - 1)] = head4[h];
  head4[h] = pos;
  if (shortMatches) {
    head3[Hash3(pos)] = pos;
    head2[Hash2(pos)] = pos;
  }
}

void MatchFinder::InsertFar(uint32_t from, uint32_t to) {
  if (end - from < 4) return;
  to = std::min(to, end - 3);
  for (uint32_t pos = from; pos < to; pos++) {
    uint32_t h = Hash4(pos);
    chain[pos & (WindowSize - 1)] = head4[h];
    head4[h] = pos;
  }
}

int MatchFinder::Find(uint32_t pos, uint32_t maxLength, MatchCandidate* out) {
  int found = 0;
  uint32_t best = 1;
  if (maxLength < 2) return 0;
  // The nearest 2- and 3-byte repeats: far ones never pay for themselves.
  uint32_t cand = head2[Hash2(pos)];
  // Beyond 256, a 2-byte match has no new-distance code.
  if (shortMatches && cand < pos && Reachable(pos, pos - cand) && pos - cand <= 256) {
    uint32_t len = MatchLength(pos, pos - cand, maxLength);
    if (len >= 2) {
      out[found++] = {len, pos - cand};
      best = len;
    }
  }
  if (maxLength < 4 || best >= maxLength) return found;
  cand = head3[Hash3(pos)];
  // From 0x2000 on, the distance bonus demands four bytes, so a 3-byte match there could not be
  // coded.
  if (shortMatches && cand < pos && Reachable(pos, pos - cand) && pos - cand < 0x2000) {
    uint32_t len = MatchLength(pos, pos - cand, maxLength);
    if (len > best) {
      out[found++] = {len, pos - cand};
      best = len;
    }
  }
  const uint8_t* cur = Pointer(pos);
  uint32_t limit = pos - lowLimit < MaxDistance ? lowLimit : pos - MaxDistance;
  cand = head4[Hash4(pos)];
  // The short heads already reached goodLength, so a quarter of the chain suffices.
  int depth = best >= goodLength ? chainDepth / 4 : chainDepth;
  for (; depth > 0 && best < maxLength; depth--) {
    if (cand >= pos || cand < limit) break;
    // The next link is loaded before the candidate's bytes are compared,
    // so that the two cache misses of a step overlap.
    const uint32_t next = chain[cand & (WindowSize - 1)];
    const uint8_t* c = Pointer(cand);
    // A longer match must agree at index best; the 4-byte check rejects hash collisions.
    if (c[best] == cur[best] && Load32(c) == Load32(cur)) {
      uint32_t len = MatchLength(pos, pos - cand, maxLength);
      if (len > best) {
        // When out is full, the last and shorter candidate gives way to this one.
        if (found == int(MaxCandidates)) found--;
        out[found++] = {len, pos - cand};
        if (best < goodLength && len >= goodLength) depth = depth / 4 + 1;
        best = len;
        if (len >= niceLength) break;
      }
    }
    // A link not below cand is a slot reused by a newer position, which ends the chain.
    if (next >= cand) break;
    cand = next;
  }
  return found;
}
