// The context model that decodes PPM blocks, a member of the LZ decoder so
// that it persists across blocks and the entries of a solid archive.
//
// Not built yet: every PPM block header is refused, so an entry that holds
// PPM data ends at that block and its CRC check reports the damage.
#pragma once

#include <cstdint>

#include "unpack/bit_reader.h"

class PpmModel {
public:
  // Reads a PPM block header at the input's current byte, restarts the range
  // decoder and, when the header asks for it, starts a new model; may change
  // `escape`. Returns success.
  bool SetUp(BitReader& input, int32_t& escape) { return false; }
  // The next byte 0..255, or -1 when the data is corrupt.
  int32_t DecodeSymbol(BitReader& input) { return -1; }
  // After a -1 from DecodeSymbol: back to a minimal model.
  void ResetMinimal() {}
};
