// The PPM coder for scripts/bench, in two modes so that the decoder's peak
// memory is that of a process which only decodes:
//   ppm_bench pack FILE PACKED ORDER MB
//     codes FILE into PACKED (one entry's stream) and prints
//     <original bytes> <packed bytes> <encode seconds> <model restarts> <crc>
//   ppm_bench unpack PACKED SIZE [PASSES]
//     decodes PACKED three times (or PASSES times) and prints
//     <best decode seconds> <crc> <peak resident KB>
//     One pass is what an instruction count under a simulator wants: the
//     count divided by SIZE is then the instructions per decoded byte.
// The CRC-32 of the original and of the decoded bytes let the script check
// the round trip without the decoder holding the original.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "pack/ppm_encoder.h"
#include "support/crc32.h"
#include "unpack/lz_decoder.h"

namespace {

class CountingIo final : public MemoryPackedIo {
public:
  uint32_t crc = 0xFFFFFFFFu;

  void WriteUnpacked(const uint8_t* data, uint32_t count) override { crc = UpdateCrc32(crc, data, count); }
};

int Pack(const char* input, const char* output, uint32_t order, uint32_t megabytes) {
  std::vector<uint8_t> data;
  if (!ReadFile(input, data)) return 2;
  PpmEncoder encoder(order, megabytes);
  VectorSink sink;
  const auto start = std::chrono::steady_clock::now();
  if (!encoder.EncodeEntry(data.data(), data.size(), false, sink)) return 1;
  const double seconds = Seconds(start);
  FILE* f = fopen(output, "wb");
  if (!f || fwrite(sink.bytes.data(), 1, sink.bytes.size(), f) != sink.bytes.size() || fclose(f) != 0) return 2;
  printf("%zu %zu %.6f %u %08x\n", data.size(), sink.bytes.size(), seconds, encoder.Model().restarts,
         Crc32Of(data.data(), static_cast<uint32_t>(data.size())));
  return 0;
}

int Unpack(const char* input, int64_t size, int passes) {
  std::vector<uint8_t> packed;
  if (!ReadFile(input, packed)) return 2;
  CountingIo io;
  io.packed = &packed;
  auto decoder = std::make_unique<LzDecoder>(io);
  if (!decoder->AllocateWindow()) return 1;
  double best = 1e9;
  for (int run = 0; run < passes; run++) {
    io.readPos = 0;
    io.crc = 0xFFFFFFFFu;
    decoder->targetSize = size;
    const auto start = std::chrono::steady_clock::now();
    decoder->DecodeEntry(29, false);
    const double t = Seconds(start);
    if (t < best) best = t;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  printf("%.6f %08x %ld\n", best, ~io.crc, usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "pack") == 0)
    return Pack(argv[2], argv[3], uint32_t(atoi(argv[4])), uint32_t(atoi(argv[5])));
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "unpack") == 0)
    return Unpack(argv[2], atoll(argv[3]), argc == 5 && atoi(argv[4]) > 0 ? atoi(argv[4]) : 3);
  fprintf(stderr, "usage: ppm_bench pack FILE PACKED ORDER MB | ppm_bench unpack PACKED SIZE [PASSES]\n");
  return 2;
}
