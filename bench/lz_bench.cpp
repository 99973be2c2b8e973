// Packs a file with moq's LZ encoder at the given levels and unpacks it
// again with the extractor's decoder, both in memory, and prints one line
// per level for scripts/bench:
//   level <n> <original bytes> <packed bytes> <encode seconds> <decode seconds>
// Decode time is the best of several runs; every run is checked byte-exact.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "pack/lz_encoder.h"
#include "unpack/lz_decoder.h"

namespace {

class BenchIo final : public MemoryPackedIo {
public:
  std::vector<uint8_t> output;

  void WriteUnpacked(const uint8_t* data, uint32_t count) override {
    output.insert(output.end(), data, data + count);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: lz_bench FILE LEVEL...\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!ReadFile(argv[1], data)) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  for (int a = 2; a < argc; a++) {
    int level = atoi(argv[a]);
    LzEncoder encoder(level);
    VectorSink sink;
    auto start = std::chrono::steady_clock::now();
    if (!encoder.EncodeEntry(data.data(), data.size(), false, sink)) return 1;
    double encodeSeconds = Seconds(start);

    BenchIo io;
    io.packed = &sink.bytes;
    io.output.reserve(data.size());
    auto decoder = std::make_unique<LzDecoder>(io);
    if (!decoder->AllocateWindow()) return 1;
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
      io.readPos = 0;
      io.output.clear();
      decoder->targetSize = int64_t(data.size());
      start = std::chrono::steady_clock::now();
      decoder->DecodeEntry(29, false);
      double t = Seconds(start);
      if (io.output != data) {
        fprintf(stderr, "level %d: decoded data differs\n", level);
        return 1;
      }
      if (t < best) best = t;
    }
    printf("level %d %zu %zu %.6f %.6f\n", level, data.size(), sink.bytes.size(), encodeSeconds, best);
    fflush(stdout);
  }
  return 0;
}
