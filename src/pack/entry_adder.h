// Puts one input after another into an archive being written: a folder's
// entry, or a file's data packed or stored, then what it carries besides
// (streams, security descriptor). Packed data that does not shrink is
// stored instead, except in a solid archive, where every entry must pass
// through the coder to keep its state in step with the decoder's. A solid
// archive is cut into groups: each starts with an entry that does not go
// on from the one before, so that a reader may decode the groups apart.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/file_handle.h"
#include "pack/archive_writer.h"
#include "pack/build_input.h"
#include "pack/build_progress.h"
#include "pack/entry_coder.h"
#include "pack/file_extras.h"
#include "pack/pack_progress.h"

class EntryAdder final : PackProgress {
public:
  // A solid group is bounded by the time it takes to decode, so that the
  // groups of a solid archive decode apart on as many cores as there are:
  // input coded by PPM, which decodes some fifty times slower than LZ,
  // counts this many times. Text then goes into groups of 4 MiB by default,
  // which costs it about 2 % of its packed size against one group.
  static constexpr uint64_t PpmGroupWeight = 8;

  // `method` 0 stores everything; 1..5 is the coder's level (in `coder`).
  // `totalSize`: the inputs' bytes, for the progress shown. A solid group
  // takes packed entries until they hold `solidGroupSize` bytes of input,
  // PPM-coded input weighed as said; 0 makes no solid archive.
  EntryAdder(ArchiveWriter& writer, BuildProgress& progress, uint64_t totalSize, int method,
             const CoderSettings& coder, uint64_t solidGroupSize);

  // Named streams and security descriptors to store behind each entry.
  FileExtras extras;

  // Problems with one input are warnings (reported); a writer that failed
  // is left for the caller to report.
  void Add(const BuildInput& item);

private:
  void ReadExactly(FileHandle& input, uint8_t* dest, uint32_t size);
  void Advance(uint64_t bytes, const BuildInput& item);
  void BytesPacked(uint64_t bytes) override;
  bool Encode(const BuildInput& item, const uint8_t* data, size_t size, bool solid, VectorSink& packed);
  bool AddStored(const BuildInput& item, const EntryInfo& info, FileHandle& input);
  bool AddPacked(const BuildInput& item, const EntryInfo& info, FileHandle& input);
  void Unusable(const BuildInput& item);

  ArchiveWriter& writer_;
  BuildProgress& progress_;
  uint64_t totalSize_;
  uint64_t done_ = 0;
  int method_;
  uint64_t solidGroupSize_;
  uint64_t groupBytes_ = 0;  // input coded so far in the open solid group, weighed
  std::unique_ptr<EntryCoder> encoder_;
  const BuildInput* coding_ = nullptr;  // the entry in the coder
  uint64_t packedOfEntry_ = 0;          // of its bytes, those the coder reported
  bool changed_ = false;
  std::vector<uint8_t> buffer_;
};
