// An open archive: the file that holds it (the archive may lie inside a
// larger file, the installer's own module), its blocks decoded one at a
// time with their header CRCs checked, and the moves from block to block.
// The reader owns its file and offers only what walking an archive needs;
// a volume switch reopens that file on the next volume.
//
// Walking an archive is a loop of ReadBlockHeader and then either
// SkipToNextBlock or reading the block's data: ReadBlockHeader never seeks
// by itself.
#pragma once

#include <cstdint>

#include "archive/block_records.h"
#include "crypt/key_derivation.h"
#include "fs/file_handle.h"

class HeaderBuffer;

class ArchiveReader {
public:
  // `password` is the run's password buffer (PasswordBufferSize bytes), the
  // only setting the reader uses; a prompt for the header password stores
  // its answer there. Without one the reader uses an empty buffer of its
  // own. The file is not opened.
  explicit ArchiveReader(char* password = nullptr);
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;
  ~ArchiveReader();

  // The archive's file, as FileHandle does them. Open and OpenOrReport
  // leave the reader at the file's start without looking at its contents.
  bool Open(const NamePair& name) { return file_.Open(name); }
  bool OpenOrReport(const NamePair& name) { return file_.OpenOrReport(name); }
  bool Close() { return file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }
  // Reads the data of the current block (or anything else: the position
  // is the caller's until the next ReadBlockHeader).
  int32_t Read(void* buffer, uint32_t size) { return file_.Read(buffer, size); }
  bool Seek(int64_t offset, SeekOrigin origin) { return file_.Seek(offset, origin); }
  int64_t Tell() { return file_.Tell(); }
  int64_t GetLength() { return file_.GetLength(); }
  // The names the current volume was opened with; the wide one is empty
  // when none was given.
  const char* Name() const { return file_.narrowName; }
  const char16_t* WideName() const { return file_.wideName; }

  // Opens `name` (reporting "Cannot open %s" on failure) and checks it is an
  // archive; when it is not, reports so and closes the file.
  bool OpenArchive(const NamePair& name);

  // Finds the archive start, reads and checks the main header, and sets the
  // facts below. With `enableBroken` a main header with a bad CRC is only
  // reported. Leaves the file at the first block after the main header.
  bool ProbeArchive(bool enableBroken);

  // The first step of ProbeArchive: finds the marker from the current
  // position on and reads the block after it, which must be a main header.
  // False means that the file holds no archive; only a block too short to
  // be any header is reported (as damaged) on the way.
  bool FindMainHeader();

  // The header bytes decoded (at least 7), or 0 at the end of the file or on
  // failure. Leaves the file right after the header.
  uint32_t ReadBlockHeader();
  void SkipToNextBlock();
  // Reads blocks until one of `type` (its size), or an end-of-archive block
  // or the end of the file (0). The blocks passed over are skipped.
  uint32_t FindBlockOfType(uint8_t type);
  // Reads blocks until a sub-block named exactly `name` (its size), or an
  // end-of-archive block or the end of the file (0).
  uint32_t FindSubBlockByName(const char* name);

  // After the volume switch opened the next volume: probes it, and ends the
  // program when it is no archive.
  bool ReopenAsVolume();

  const char* Password() const { return password_; }

  // For a reader that only looks ahead of another on the same archive: it
  // reports nothing, raises no exit code and asks for no password, as the
  // reader that walks for the user meets and reports the same things.
  void Silence() {
    silent_ = true;
    file_.reportErrors = false;
  }

  BlockHeader blockHeader;
  ArchiveHeader mainHeader;
  EntryHeader fileHeader;
  EntryHeader subHeader;
  EndArchiveHeader endHeader;
  uint32_t currentBlockType = 0;
  uint64_t curBlockPos = 0;
  uint64_t nextBlockPos = 0;
  uint16_t lastHeaderCrc = 0;
  bool brokenHeader = false;
  uint32_t sfxOffset = 0;
  bool isVolume = false;
  bool isSolid = false;
  bool hasComment = false;
  bool encryptedHeaders = false;
  bool notFirstVolume = false;
  uint8_t markerBytes[MarkerSize] = {};
  uint8_t headerSalt[SaltSize] = {};
  // Key of the current encrypted header.
  KeySlot headerCipher;
private:
  friend class SavedPosition;

  bool FindMarker();
  void LookAheadForVolume();
  // Reads the next header's salt and derives its key. False at the end of
  // the blocks (after reporting whatever cut the archive short).
  bool StartEncryptedHeader(uint64_t previousNext);
  // No further block: quiet where the archive simply ends, reported where it
  // was cut short (inside a block's bytes, or before where a block promised
  // to end).
  void EndOfBlocks(uint64_t previousNext, bool insideBlock);
  void Fill(HeaderBuffer& buffer, uint32_t count);
  bool EndsInReservedSpace();
  // A header that cannot be taken: reported (as decrypted with a wrong
  // password, or as corrupt), the archive marked broken and the exit code
  // raised. Both return 0, ReadBlockHeader's "no block".
  uint32_t RefuseHeaderPassword();
  uint32_t RejectCorruptHeader();
  void ReportCorruptHeader(const char* name);

  // The header being read is encrypted.
  bool headerEncrypted_ = false;
  bool silent_ = false;

  FileHandle file_;
  char ownPassword_[PasswordBufferSize] = {};
  char* password_;
};

// A place in an archive file to come back to after a look-ahead. The return
// is skipped when the file was closed meanwhile (a volume switch reopens
// the reader on another file).
class SavedPosition {
public:
  void Save(ArchiveReader& reader);
  void Restore();

private:
  ArchiveReader* reader_ = nullptr;
  int64_t position_ = 0;
  uint32_t timesClosed_ = 0;
};
