#include "pack/entry_coder.h"

EntryCoder::EntryCoder(const CoderSettings& settings)
    : settings(settings),
      lz(std::make_unique<LzEncoder>(settings.level)),
      ppm(std::make_unique<PpmEncoder>(settings.ppmOrder, settings.ppmMegabytes)) {
  lz->SetThreads(settings.threads);
}

// The sample comes from the entry's start; both trials code it as a
// non-solid entry, so that the choice does not depend on earlier entries.
bool EntryCoder::PpmSavesEnough(const uint8_t* data, size_t size) {
  if (!lzTrial) {
    lzTrial = std::make_unique<LzEncoder>(settings.level);
    lzTrial->SetThreads(settings.threads);
    ppmTrial = std::make_unique<PpmEncoder>(settings.ppmOrder, settings.ppmMegabytes);
  }
  const size_t sample = size < SampleSize ? size : SampleSize;
  VectorSink byPpm;
  VectorSink byLz;
  if (!ppmTrial->EncodeEntry(data, sample, false, byPpm)) return false;
  return !lzTrial->EncodeEntry(data, sample, false, byLz) ||
         byPpm.bytes.size() * 100 <= byLz.bytes.size() * (100 - PpmMinimumSaving);
}

bool EntryCoder::EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  const bool usePpm =
      settings.ppmOnly || (settings.level == LzEncoder::MaxLevel && PpmSavesEnough(data, size));
  ++(usePpm ? ppmEntries : lzEntries);
  lastCoding = usePpm ? EntryCoding::Ppm : EntryCoding::Lz;
  // A decoder keeps its PPM model across an entry that is not solid, so a
  // group that begins with LZ entries could go on with the model of an
  // earlier group. Each group starts its own, so that it decodes apart.
  if (!solid) ppmModelInGroup = false;
  if (!usePpm) return lz->EncodeEntry(data, size, solid, out);
  const bool continueModel = solid && ppmModelInGroup;
  ppmModelInGroup = true;
  // The LZ encoder follows the window through PPM entries, so that a later
  // LZ entry of a solid archive knows what the decoder holds.
  return lz->HandOver(data, size, solid, out) && ppm->EncodeEntry(data, size, continueModel, out);
}

void EntryCoder::SetProgress(PackProgress* progress) {
  lz->SetProgress(progress);
  ppm->SetProgress(progress);
}
