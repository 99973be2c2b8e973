// The one channel between an archive and a decoder. Packed bytes come in
// through ReadPacked, limited to the current entry's packed size, crossing
// into the next volume when the entry continues there, with a CRC-32 of the
// packed bytes of each volume part; unpacked bytes go out through
// WriteUnpacked to a file, to a caller's memory buffer, or nowhere (test
// mode), counted and checksummed. Both directions end with the process-wide
// user-break check.
//
// The extraction run extends DataPipe (the run is the pipe for the
// entries); every ArchiveReader owns a second one for sub-block data.
#pragma once

#include <cstdint>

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

class DataPipe : public PackedIo {
public:
  DataPipe() { Reset(); }
  DataPipe(const DataPipe&) = delete;
  DataPipe& operator=(const DataPipe&) = delete;
  ~DataPipe();

  // Every field back to its starting value.
  void Reset();
  // Ready for the data of the entry (or sub-block) that `header` describes,
  // with `reader` at its first byte: the counts and CRCs start over, the
  // packed size and the continuation come from the header, and an
  // encrypted entry's key is derived from `password`. The data goes to
  // `output` (null: nowhere, or the memory output). `header` is watched
  // for the rest of the entry: a volume switch rewrites the reader's file
  // header with the next part's.
  void BeginEntry(ArchiveReader& reader, const EntryHeader& header, FileHandle* output,
                  const char* password);
  void SetMemoryOutput(uint8_t* buffer, uint32_t capacity);
  // Sets up the key of the next entry's data. Entries with `version` 0, or
  // without a password, are not decrypted.
  void SetDecryption(int32_t version, const char* password, const uint8_t* salt,
                     bool versionIs36OrMore);

  // The bytes placed in `buffer`: 0 when the entry's packed data is used up,
  // -1 on failure (archive closed, read error, a volume switch that failed).
  // Encrypted data is decrypted in one run over the bytes read, also when
  // they came from two volumes; a read that ends inside a cipher block has
  // that whole block decrypted when `buffer` has room for it.
  int32_t ReadPacked(uint8_t* buffer, int32_t count) override;
  void WriteUnpacked(const uint8_t* data, uint32_t count) override;
  // The user-break check: a cancel is noticed during long filter work too.
  void BetweenFilterRuns() override;

  // Copies an entry stored without compression. Reading goes on past the
  // unpacked size until the packed data is used up, so that the packed CRC
  // and a crossing into the next volume are always completed.
  void CopyStored(uint64_t unpackedSize);

  ArchiveReader* archive;
  FileHandle* output;
  int64_t packedLeft;
  bool continuesInNextVolume;
  bool volumeSwitchFailed;
  uint8_t runCommandByte;
  bool memoryOutput;
  uint8_t* memoryOutputPos;
  uint32_t memoryOutputLeft;
  bool testMode;
  bool skipUnpackedCrc;
  bool showProgress;
  int64_t packedReadTotal;
  uint64_t unpackedTotal;
  uint64_t archiveFileSize;
  uint32_t unpackedCrc;
  uint32_t packedCrc;
  int32_t decryptVersion;
  KeySlot decryptContext;

private:
  void ReportProgress();

  const EntryHeader* header_;
};
