// A PackedIo over memory: packed bytes come from a vector, unpacked bytes
// are collected in another. Reads can be cut into short pieces and made to
// fail, to reach the decoders' refill and end-of-input paths.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "unpack/packed_io.h"

class MemoryIo final : public PackedIo {
public:
  MemoryIo() = default;
  explicit MemoryIo(std::vector<uint8_t> packed) : input(std::move(packed)) {}

  std::vector<uint8_t> input;
  size_t inputPos = 0;
  // At most this many bytes per ReadPacked call (0: no limit).
  int32_t maxRead = 0;
  // After this many successful reads, every read returns -1 (negative: never).
  int32_t failAfterReads = -1;

  std::vector<uint8_t> output;
  // Sizes of the WriteUnpacked calls, in order.
  std::vector<uint32_t> writes;
  int32_t readCalls = 0;
  // Calls of BetweenFilterRuns, where a real pipe looks for a cancel.
  int32_t filterRunChecks = 0;

  // Starts another entry: new packed bytes, output kept.
  void SetInput(std::vector<uint8_t> packed) {
    input = std::move(packed);
    inputPos = 0;
  }

  int32_t ReadPacked(uint8_t* buffer, int32_t count) override {
    if (failAfterReads >= 0 && readCalls >= failAfterReads) {
      return -1;
    }
    ++readCalls;
    size_t n = std::min<size_t>(static_cast<size_t>(count < 0 ? 0 : count), input.size() - inputPos);
    if (maxRead > 0) {
      n = std::min<size_t>(n, static_cast<size_t>(maxRead));
    }
    if (n > 0) {
      std::memcpy(buffer, input.data() + inputPos, n);
    }
    inputPos += n;
    return static_cast<int32_t>(n);
  }

  void WriteUnpacked(const uint8_t* data, uint32_t count) override {
    output.insert(output.end(), data, data + count);
    writes.push_back(count);
  }

  void BetweenFilterRuns() override { ++filterRunChecks; }
};
