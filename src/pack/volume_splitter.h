// Where the next bytes of an archive go when it is split into volumes, and
// when a volume is full. The writer decides what the blocks hold (the end
// block that announces the next volume, the main header that begins it,
// an entry's parts); this decides only where one volume ends.
#pragma once

#include <cstdint>

class ArchiveSink;
class VolumeSinks;

class VolumeSplitter {
public:
  // `more` supplies the volumes after `first`; null for one file.
  VolumeSplitter(ArchiveSink& first, VolumeSinks* more) : sink_(&first), more_(more) {}

  // `volumeSize` 0: one file, never split. `endBlockSize`: the room kept at
  // the end of every volume for the block that closes it.
  bool Configure(uint64_t volumeSize, uint64_t endBlockSize);
  bool Splits() const { return volumeSize_ > 0; }

  ArchiveSink& Sink() const { return *sink_; }
  // Volumes begun so far (1 for an archive in one file).
  uint32_t Count() const { return count_; }

  // The current volume's blocks begin here, after its main header.
  void MarkBlocksStart();
  // `size` more bytes of headers (and a byte of data with `needsData`) fit
  // in the current volume. A volume with no blocks yet takes anything, so
  // that a header larger than a volume still goes somewhere.
  bool HeadersFit(uint64_t size, bool needsData) const;
  // Bytes of entry data that still fit. A part that has none yet gets at
  // least one, so that tiny volumes still end.
  uint64_t DataRoom(bool partEmpty) const;
  // Moves on to the next volume; false when it cannot be made.
  bool Advance();

private:
  ArchiveSink* sink_;
  VolumeSinks* more_;
  uint64_t volumeSize_ = 0;
  uint64_t endBlockSize_ = 0;
  uint32_t count_ = 1;
  uint64_t blocksStart_ = 0;
};
