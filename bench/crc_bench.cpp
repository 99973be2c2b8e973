// CRC-32 speed of each path on the same 64 MB, for scripts/bench, which
// times zlib's crc32 on as many bytes as the reference. One line per path:
//   crc <path> <bytes> <seconds>
// <path> is "folded" (carry-less multiply; left out where the processor
// lacks it), "sliced" (portable) or "chosen" (what UpdateCrc32 takes).
// Times are the best of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "support/cpu_features.h"
#include "support/crc32.h"
#include "support/crc32_paths.h"

namespace {

constexpr int Runs = 7;
constexpr size_t Bytes = 64 << 20;
// UpdateCrc32 takes a 32-bit length; the data pipe feeds it buffers of this order.
constexpr size_t Chunk = 1 << 20;

using Update = uint32_t (*)(uint32_t crc, const uint8_t* data, size_t length);

double Time(const std::vector<uint8_t>& data, Update update, uint32_t& crc) {
  const auto start = std::chrono::steady_clock::now();
  crc = 0xFFFFFFFFu;
  for (size_t pos = 0; pos < data.size(); pos += Chunk) crc = update(crc, data.data() + pos, Chunk);
  return Seconds(start);
}

}  // namespace

int main() {
  std::vector<uint8_t> data(Bytes);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 2654435761u >> 13);

  uint32_t expected = 0;
  Time(data, UpdateCrc32Sliced, expected);
  struct Path {
    const char* name;
    Update update;
  };
  const Path paths[] = {
      {"folded", UpdateCrc32Folded},
      {"sliced", UpdateCrc32Sliced},
      {"chosen", [](uint32_t crc, const uint8_t* p, size_t n) { return UpdateCrc32(crc, p, uint32_t(n)); }},
  };
  for (const Path& path : paths) {
    if (path.update == UpdateCrc32Folded && !DetectedCpuFeatures().clmul) continue;
    double best = 1e9;
    for (int r = 0; r < Runs; r++) {
      uint32_t crc = 0;
      best = std::min(best, Time(data, path.update, crc));
      if (crc != expected) {
        fprintf(stderr, "CRC-32 of the %s path differs\n", path.name);
        return 1;
      }
    }
    printf("crc %s %zu %.6f\n", path.name, data.size(), best);
  }
  return 0;
}
