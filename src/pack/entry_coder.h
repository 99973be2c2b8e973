// Chooses the coder of each packed entry: the LZ encoder at levels 1 to 5,
// the PPM encoder with -mp, and at level 5 PPM where it codes a sample of
// the data clearly smaller: PPM decodes some fifty times slower than LZ, so
// a few bytes saved are not worth the wait of everyone who extracts them.
// A solid stream may switch coders from entry to entry: the decoder keeps
// one window for both, the LZ state across PPM entries and the PPM model
// across LZ entries, and reads a block header that names the coder wherever
// one entry's coder differs from the last one's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/lz_encoder.h"
#include "pack/ppm_encoder.h"

enum class EntryCoding { Lz, Ppm };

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
  // ... and takes PPM only where it saves at least this share of the
  // sample's LZ size, in per cent.
  static constexpr size_t PpmMinimumSaving = 5;

  explicit EntryCoder(const CoderSettings& settings);

  // Packs one entry, as LzEncoder::EncodeEntry does.
  bool EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  // Told of the bytes of each entry as they are coded (null: nobody). The
  // trial of level 5 is not counted: it codes a sample, not the entry.
  void SetProgress(PackProgress* progress);

  const LzEncoderStats& LzStats() const { return lz->Stats(); }

  // The coder of the entry packed last.
  EntryCoding LastCoding() const { return lastCoding; }

  uint64_t ppmEntries = 0;
  uint64_t lzEntries = 0;

private:
  bool PpmSavesEnough(const uint8_t* data, size_t size);

  CoderSettings settings;
  EntryCoding lastCoding = EntryCoding::Lz;
  bool ppmModelInGroup = false;  // a PPM entry was coded since the last entry that is not solid
  std::unique_ptr<LzEncoder> lz;
  std::unique_ptr<PpmEncoder> ppm;
  std::unique_ptr<LzEncoder> lzTrial;
  std::unique_ptr<PpmEncoder> ppmTrial;
};
