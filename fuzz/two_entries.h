// What the decoder targets share: packed bytes served straight from the
// fuzzer's input, and a run of two entries decoded one after the other by
// one decoder, as an archive's entries are, the second solid or not.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "unpack/lz_decoder.h"

class FuzzIo final : public PackedIo {
public:
  const uint8_t* data = nullptr;
  size_t left = 0;
  uint64_t written = 0;
  uint32_t checksum = 0;

  int32_t ReadPacked(uint8_t* buffer, int32_t count) override {
    size_t n = static_cast<size_t>(count);
    if (n > left) n = left;
    for (size_t i = 0; i < n; ++i) buffer[i] = data[i];
    data += n;
    left -= n;
    return static_cast<int32_t>(n);
  }

  void WriteUnpacked(const uint8_t* bytes, uint32_t count) override {
    // Touch every byte so that reads of uninitialised or freed memory show.
    for (uint32_t i = 0; i < count; ++i) checksum = checksum * 31 + bytes[i];
    written += count;
  }
};

struct FuzzEntry {
  const uint8_t* bytes;
  size_t length;
  bool solid;
};

// Each entry must decode without a crash or a hang and hand out no more
// than `target` bytes; more aborts, so that the fuzzer keeps the input.
inline void DecodeTwoEntries(LzDecoder& decoder, FuzzIo& io, uint32_t version, int64_t target,
                             const FuzzEntry (&entries)[2]) {
  for (const auto& entry : entries) {
    io.data = entry.bytes;
    io.left = entry.length;
    io.written = 0;
    decoder.targetSize = target;
    decoder.DecodeEntry(version, entry.solid);
    if (io.written > static_cast<uint64_t>(target)) abort();
  }
}
