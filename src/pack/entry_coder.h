// Chooses the coder of each packed entry: the LZ encoder at levels 1 to 5,
// the PPM encoder with -mp, and at level 5 whichever of the two codes a
// sample of the data smaller. In a solid archive the first packed entry
// decides for all of them: a solid entry continues the previous entry's
// coder state, and the two encoders keep theirs apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/lz_encoder.h"
#include "pack/ppm_encoder.h"

struct CoderSettings {
  int level = LzEncoder::DefaultLevel;  // 1..5
  bool ppmOnly = false;                 // -mp
  uint32_t ppmOrder = PpmEncoder::DefaultOrder;
  uint32_t ppmMegabytes = PpmEncoder::DefaultMegabytes;
  int threads = 1;  // for the LZ encoder's parse
};

class EntryCoder {
public:
  // At level 5 the choice codes at most this much of an entry both ways.
  static constexpr size_t SampleSize = 1 << 20;

  explicit EntryCoder(const CoderSettings& settings);

  // Packs one entry, as LzEncoder::EncodeEntry does.
  bool EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  uint64_t ppmEntries = 0;
  uint64_t lzEntries = 0;

private:
  enum class Choice { Undecided, Lz, Ppm };
  bool PpmCodesSmaller(const uint8_t* data, size_t size);

  CoderSettings settings;
  std::unique_ptr<LzEncoder> lz;
  std::unique_ptr<PpmEncoder> ppm;
  std::unique_ptr<LzEncoder> lzTrial;
  std::unique_ptr<PpmEncoder> ppmTrial;
  Choice solidChoice = Choice::Undecided;
};
