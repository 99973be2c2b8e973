// The two ends a decoder sees: packed bytes come in, unpacked bytes go out.
// The data pipe implements this for real extraction (files, volumes,
// decryption, progress); tests, fuzz targets and benchmarks implement it
// over memory. Decoders are bound to one PackedIo for their whole life and
// never touch files or the user themselves.
#pragma once

#include <cstdint>

class PackedIo {
public:
  // Places up to `count` packed bytes in `buffer`. Returns the number placed,
  // 0 when the entry's packed data is used up, -1 on failure (which decoders
  // treat as the end of input).
  virtual int32_t ReadPacked(uint8_t* buffer, int32_t count) = 0;
  // Hands out `count` unpacked bytes.
  virtual void WriteUnpacked(const uint8_t* data, uint32_t count) = 0;
  // Between two filter runs, which may take long while no byte goes out:
  // the place to notice that the user asked to stop.
  virtual void BetweenFilterRuns() {}

protected:
  ~PackedIo() = default;
};
