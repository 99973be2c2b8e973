// The one channel between an archive and a decoder. Packed bytes come in
// through ReadPacked, limited to the current entry's packed size, crossing
// into the next volume when the entry continues there, with a CRC-32 of the
// packed bytes of each volume part; unpacked bytes go out through
// WriteUnpacked to a file, to a caller's memory buffer, or nowhere (test
// mode), counted and checksummed. Both directions end with the process-wide
// user-break check.
//
// What the pipe is to do with an entry is one record (PipeEntry) given to
// BeginEntry; what it did is another (PipeResult), read back after the
// data. The extraction run keeps one pipe for its entries; sub-block data
// goes through a pipe of its own.
#pragma once

#include <cstdint>

#include "archive/volume_switch.h"
#include "crypt/key_derivation.h"
#include "unpack/packed_io.h"

class ArchiveReader;
class FileHandle;
struct EntryHeader;

// Sizes from the archive are 64-bit and unsigned; the pipe and the decoder
// count in signed 64 bits. No file comes near 2^63 bytes, so a header that
// claims more is cut there rather than turning into a negative count.
inline int64_t ClampedSize(uint64_t size) {
  return size > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size);
}

// The entry (or sub-block) whose data goes through the pipe next.
struct PipeEntry {
  // Its header: the packed size, the continuation, the decryption and the
  // size shown in the progress come from it.
  const EntryHeader* header = nullptr;
  // The key of an encrypted entry is derived from it; null or empty: the
  // data is not decrypted.
  const char* password = nullptr;
  // Where the unpacked bytes go: the memory buffer when there is one, else
  // the file when there is one and this is no test, else nowhere.
  FileHandle* output = nullptr;
  uint8_t* memory = nullptr;
  uint32_t memorySize = 0;
  bool testMode = false;
  // Not wanted, only decoded to keep a solid archive in step.
  bool skipUnpackedCrc = false;
  bool showProgress = true;
  // The size of the volume the data starts in, for the progress.
  uint64_t volumeSize = 0;
  VolumeWalk walk = VolumeWalk::Test;
};

// What the pipe did with the entry's data so far. CRCs are kept in running
// form (never complemented); whoever checks one compares its complement
// with a header's `fileCrc`.
struct PipeResult {
  uint64_t unpackedTotal = 0;
  uint32_t unpackedCrc = 0xFFFFFFFFu;
  // Of the part in the current volume: what is still to read, what was
  // read, and the CRC of what was read (kept only for a part that goes on
  // in the next volume).
  int64_t packedLeft = 0;
  int64_t packedRead = 0;
  uint32_t packedCrc = 0xFFFFFFFFu;
  bool continuesInNextVolume = false;
  // The rest of the entry is in a volume that could not be had.
  bool volumeSwitchFailed = false;
  // The header of the part the data got to: after a volume switch the
  // continuation's, which carries the CRC of the whole entry.
  const EntryHeader* lastPart = nullptr;
  // The size of the volume the data got to.
  uint64_t volumeSize = 0;
};

class DataPipe : public PackedIo {
public:
  DataPipe() = default;
  DataPipe(const DataPipe&) = delete;
  DataPipe& operator=(const DataPipe&) = delete;
  ~DataPipe();

  // Ready for the data of `entry`, with `reader` at its first byte: the
  // counts and CRCs start over, the packed size and the continuation come
  // from the header, and an encrypted entry's key is derived.
  void BeginEntry(ArchiveReader& reader, const PipeEntry& entry);
  const PipeResult& Result() const { return result_; }
  // The data is decrypted on its way in.
  bool Decrypting() const { return decryptVersion_ != 0; }

  // The bytes placed in `buffer`: 0 when the entry's packed data is used up,
  // -1 on failure (archive closed, read error, a volume switch that failed).
  // Encrypted data is decrypted in one run over the bytes read, also when
  // they came from two volumes; a read that ends inside a cipher block has
  // that whole block decrypted when `buffer` has room for it.
  int32_t ReadPacked(uint8_t* buffer, int32_t count) override;
  void WriteUnpacked(const uint8_t* data, uint32_t count) override;
  // The user-break check: a cancel is noticed during long filter work too.
  void BetweenFilterRuns() override;

  // Unpacked bytes of the entry that another decoder produced from its
  // packed data, `packedRead` bytes into it: written, counted and checked as
  // WriteUnpacked does, with the progress where reading would have put it.
  // The packed data is not read here; the caller moves past it.
  void TakeDecoded(const uint8_t* data, uint32_t count, int64_t packedRead);

  // Copies an entry stored without compression. Reading goes on past the
  // unpacked size until the packed data is used up, so that the packed CRC
  // and a crossing into the next volume are always completed.
  void CopyStored(uint64_t unpackedSize);

private:
  // Moves on to the part in the next volume; false when it cannot be had.
  bool SwitchVolume();
  void ReportProgress();

  ArchiveReader* archive_ = nullptr;
  PipeEntry entry_;
  PipeResult result_;
  int32_t decryptVersion_ = 0;
  KeySlot decryptContext_;
};
