// What the benchmark programs share: a clock, whole files read into memory,
// and one entry's packed stream served to the decoder from memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "unpack/packed_io.h"

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline bool ReadFile(const char* path, std::vector<uint8_t>& data) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) data.insert(data.end(), buffer, buffer + n);
  fclose(f);
  return true;
}

// Reads `packed` from the start again after `readPos = 0`; what the decoder
// writes is the subclass's business.
class MemoryPackedIo : public PackedIo {
public:
  const std::vector<uint8_t>* packed = nullptr;
  size_t readPos = 0;

  int32_t ReadPacked(uint8_t* buffer, int32_t count) override {
    size_t n = packed->size() - readPos;
    if (n > size_t(count)) n = size_t(count);
    memcpy(buffer, packed->data() + readPos, n);
    readPos += n;
    return int32_t(n);
  }
};
