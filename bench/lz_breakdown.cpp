// Packs a file with moq's LZ encoder and prints where the packed bits go:
// literals, match lengths, distances, recent-distance codes, table headers,
// filter records. It guides work on the encoder's size.
//   lz_breakdown FILE [LEVEL [THREADS]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "pack/lz_encoder.h"

// Encodes the whole file in memory with one LzEncoder, times only EncodeEntry, then prints the
// encoder's Stats() as one row per part: bytes, share of the packed output, count and average bits
// for each item. Level and thread count come from the optional arguments.
int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: lz_breakdown FILE [LEVEL [THREADS]]\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!ReadFile(argv[1], data)) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  // Without a level argument the encoder's MaxLevel is used; a non-numeric argument gives 0
  // through atoi.
  const int level = argc > 2 ? atoi(argv[2]) : LzEncoder::MaxLevel;
  LzEncoder encoder(level);
  encoder.SetThreads(argc > 3 ? atoi(argv[3]) : 1);
  VectorSink sink;
  auto start = std::chrono::steady_clock::now();
  // A failed encode exits with 1 before anything is printed.
  if (!encoder.EncodeEntry(data.data(), data.size(), false, sink)) return 1;
  const double seconds = Seconds(start);
  const LzEncoderStats& s = encoder.Stats();
  printf("level %d: %zu -> %zu bytes in %.2f s\n", level, data.size(), sink.bytes.size(), seconds);
  // Each row pairs a bit total with the count it is averaged over. Low-distance codes count 15
  // fewer per low-distance run: 1000 matches with 10 runs gives 850.
  const struct {
    const char* name;
    uint64_t bits;
    uint64_t count;
  } rows[] = {
      {"literals", s.bits.literals, s.literals},
      {"new-match lengths", s.bits.matchLengths, s.matches},
      {"distance slots", s.bits.distanceSlots, s.matches},
      {"distance extra bits", s.bits.distanceExtra, s.matches},
      {"low-distance codes", s.bits.lowDistances, s.matches - 15 * s.lowDistanceRuns},
      {"recent distances", s.bits.recentMatches,
       s.recentMatches[0] + s.recentMatches[1] + s.recentMatches[2] + s.recentMatches[3]},
      {"last match repeated", s.bits.repeatLast, s.repeatLastMatch},
      {"two-byte matches", s.bits.shortMatches, s.shortMatches},
      {"table headers", s.bits.headers, s.tableHeaders},
      {"block ends", s.bits.blockEnds, s.tableHeaders},
      {"filter records", s.bits.filterRecords, s.e8e9Blocks + s.deltaBlocks},
  };
  // Shares are taken against the packed size in bits; for example, 4000 bits in a 8000-byte output
  // is 6.25%.
  const double total = double(sink.bytes.size()) * 8;
  printf("%-22s %12s %6s %12s %8s\n", "part", "bytes", "share", "count", "bits/one");
  for (const auto& r : rows) {
    // A zero count prints 0.00 bits per item instead of dividing by zero.
    printf("%-22s %12.0f %5.1f%% %12llu %8.2f\n", r.name, double(r.bits) / 8, 100.0 * double(r.bits) / total,
           (unsigned long long)r.count, r.count ? double(r.bits) / double(r.count) : 0.0);
  }
  printf("recent distances by index: %llu %llu %llu %llu; E8E9 blocks %llu, Delta blocks %llu\n",
         (unsigned long long)s.recentMatches[0], (unsigned long long)s.recentMatches[1],
         (unsigned long long)s.recentMatches[2], (unsigned long long)s.recentMatches[3],
         (unsigned long long)s.e8e9Blocks, (unsigned long long)s.deltaBlocks);
  return 0;
}
