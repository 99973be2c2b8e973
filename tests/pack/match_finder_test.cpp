#include "pack/match_finder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Feeds data in pieces, searching and inserting every position; checks that
// every candidate is real and returns the best length found at `probe`.
uint32_t FeedAndProbe(MatchFinder& mf, const std::vector<uint8_t>& data, uint32_t start, size_t probe,
                      uint32_t* probeDistance) {
  uint32_t best = 0;
  const uint32_t piece = 0x100000;
  uint32_t pos = start;
  for (size_t done = 0; done < data.size(); done += piece) {
    uint32_t n = uint32_t(std::min<size_t>(piece, data.size() - done));
    mf.Append(data.data() + done, n);
    uint32_t stop = done + n < data.size() ? mf.End() - 300 : mf.End();
    for (; pos < stop; pos++) {
      // Searching every position of megabytes of noise is slow; a sample
      // checks the candidates as well.
      if ((pos - start) % 61 != 0 && pos - start != probe) {
        mf.Insert(pos);
        continue;
      }
      MatchCandidate c[MatchFinder::MaxCandidates];
      int found = mf.Find(pos, std::min<uint32_t>(260, mf.End() - pos), c);
      for (int i = 0; i < found; i++) {
        EXPECT_TRUE(mf.Reachable(pos, c[i].distance));
        EXPECT_EQ(memcmp(mf.Pointer(pos), mf.Pointer(pos) - c[i].distance, c[i].length), 0);
        if (i > 0) {
          EXPECT_GT(c[i].length, c[i - 1].length);
        }
      }
      if (pos - start == probe && found > 0) {
        best = c[found - 1].length;
        *probeDistance = c[found - 1].distance;
      }
      mf.Insert(pos);
    }
  }
  return best;
}

}  // namespace

TEST(MatchFinder, FindsFarMatchAcrossBufferSlides) {
  // 9 MB of noise with a 200-byte piece repeated 3.5 MB later, near the end,
  // after the buffer has slid twice.
  std::vector<uint8_t> data = RandomBytes(9 << 20, 1);
  const size_t from = 5 << 20, to = from + 3500000;
  memcpy(&data[to], &data[from], 200);
  MatchFinder mf(64, 260);
  uint32_t distance = 0;
  EXPECT_EQ(FeedAndProbe(mf, data, mf.End(), to, &distance), 200u);
  EXPECT_EQ(distance, to - from);
}

TEST(MatchFinder, StartFreshForgetsHistory) {
  std::vector<uint8_t> data = RandomBytes(4096, 2);
  MatchFinder mf(16, 260);
  uint32_t distance = 0;
  FeedAndProbe(mf, data, mf.End(), 0, &distance);
  mf.StartFresh();
  uint32_t start = mf.End();
  EXPECT_EQ(FeedAndProbe(mf, data, start, 100, &distance), 0u);  // same bytes, but not history
  // Without the fresh start the same data matches its previous copy.
  start = mf.End();
  EXPECT_EQ(FeedAndProbe(mf, data, start, 100, &distance), 260u);
  EXPECT_EQ(distance, 4096u);
}

TEST(MatchFinder, ShortRepeatsOnlyNearby) {
  // "xy" repeated at distance 10 is a 2-byte candidate; at distance 300 it is not.
  std::vector<uint8_t> data = RandomBytes(1000, 3);
  data[500] = 'x', data[501] = 'y', data[510] = 'x', data[511] = 'y';
  data[600] = 'q', data[601] = 'r', data[900] = 'q', data[901] = 'r';
  MatchFinder mf(16, 260);
  uint32_t distance = 0;
  EXPECT_EQ(FeedAndProbe(mf, data, mf.End(), 510, &distance), 2u);
  EXPECT_EQ(distance, 10u);
  MatchFinder far(16, 260);
  EXPECT_EQ(FeedAndProbe(far, data, far.End(), 900, &distance), 0u);
}

TEST(MatchFinder, RestartKeepsBytesAndDropsHistory) {
  std::vector<uint8_t> data = RandomBytes(2000, 4);
  MatchFinder mf(16, 260);
  mf.Append(data.data(), 2000);
  uint32_t pos = mf.End() - 1000;
  uint32_t moved = mf.RestartAt(pos);
  EXPECT_EQ(memcmp(mf.Pointer(moved), &data[1000], 1000), 0);
  EXPECT_FALSE(mf.Reachable(moved, 1));
  EXPECT_TRUE(mf.Reachable(moved + 1, 1));
}
