// Writes archives: the marker, the main header, directory and file entries
// with their data, sub-blocks (such as the "CMT" comment that carries the
// installer script) and the end-of-archive block; optionally behind the
// installer stub's bytes.
//
// Entry data is written as it comes: BeginFile writes the header with the
// sizes known so far, WritePacked appends packed bytes, and EndFile rewrites
// the header in place with the final sizes and CRC. The header's length is
// fixed at BeginFile (LargeSizeFlag is chosen there), so the rewrite never
// moves data. Stored data (method "0") and data from an encoder go through
// the same calls; only the method, unpack version and solid flag differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/block_records.h"
#include "crypt/key_derivation.h"
#include "fs/archive_time.h"
#include "fs/file_handle.h"
#include "pack/aes_encryptor.h"
#include "pack/archive_sink.h"
#include "pack/volume_splitter.h"

// How an entry's name is stored.
enum class NameForm {
  Narrow,   // only the narrow name, in the OEM code page
  Utf8,     // the wide name as UTF-8 (UnicodeNameFlag, no zero byte)
  Encoded,  // the narrow name, a zero byte, then the compact Unicode form
};

struct EntryInfo {
  // Narrow name in the OEM code page; "\" or "/" between components.
  std::string name;
  // UTF-16 name; empty when the entry has none. Ignored with NameForm::Narrow.
  std::u16string nameW;
  NameForm nameForm = NameForm::Narrow;
  uint32_t attributes = ArchiveAttribute;
  // Local times; year 0 means absent. The modification time is required.
  ArchiveTime mtime = {};
  ArchiveTime ctime = {};
  ArchiveTime atime = {};
};

// How an entry's data is packed. The defaults describe stored data.
struct PackMethod {
  uint8_t method = StoredMethod;
  uint8_t unpVer = UnpackVersionLz;
  // The entry continues the decoder state of the previous one.
  bool solid = false;
};

struct ArchiveSettings {
  bool solid = false;
  // Store times to 100 ns (extended time); without it only the MS-DOS time.
  bool extendedTime = true;
  // With a password (not empty, at most MaxPasswordLength bytes), file data
  // is encrypted; the writer keeps a copy until it is destroyed.
  const char* password = nullptr;
  // Every block after the main header is encrypted too (needs a password).
  bool encryptHeaders = false;
  // The salt of every key in the archive; a fresh random one per archive.
  uint8_t salt[SaltSize] = {};
  // Above 0: the archive is split into volumes of at most this many bytes
  // (the stub included), which the writer's VolumeSinks supply. Entry data
  // is split wherever a volume is full; headers and sub-blocks are never
  // split and start the next volume when they do not fit, so a volume holds
  // more than this only when one of them alone is larger.
  uint64_t volumeSize = 0;
  // Volumes named ".m00", ".m01" ... rather than ".part2", ".part3" ...
  bool oldNumbering = false;
};

class ArchiveWriter {
public:
  explicit ArchiveWriter(ArchiveSink& sink, VolumeSinks* volumes = nullptr) : volumes_(sink, volumes) {}
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // The installer stub: its bytes go before the archive. Fails when the
  // stub is so long that the reader's marker search would not reach the
  // archive behind it.
  bool WriteStub(const void* bytes, size_t size);
  bool Begin(const ArchiveSettings& settings);

  bool AddDirectory(const EntryInfo& info);

  bool BeginFile(const EntryInfo& info, const PackMethod& packing, uint64_t unpackedSize);
  // Encrypted with a password: the bytes are encrypted on their way out,
  // and EndFile pads the last cipher block.
  bool WritePacked(const void* data, size_t size);
  // `fileCrc` is the CRC-32 of the unpacked data. For stored data it equals
  // PackedCrc().
  bool EndFile(uint32_t fileCrc);
  // Complemented CRC-32 of the packed bytes given to WritePacked for the
  // current entry so far (before encryption).
  uint32_t PackedCrc() const { return ~packedCrc_; }

  // A whole stored file in one call.
  bool AddStoredFile(const EntryInfo& info, const void* data, size_t size);

  // A stored sub-block ("CMT", "ACL", "STM", ...) with `data` as its data.
  bool AddSubBlock(const char* name, const void* data, size_t size, uint32_t fileAttr);
  bool AddComment(const void* text, size_t size) { return AddSubBlock("CMT", text, size, 0); }
  // The security descriptor of the file just added, in its self-relative
  // form ("ACL"). With a password it is encrypted like the file's data, as
  // is a stream.
  bool AddSecurity(const void* descriptor, size_t size);
  // An alternate data stream of the file just added ("STM"). `streamName`
  // is the stream's name without the leading ':'.
  bool AddStream(const std::u16string& streamName, const void* data, size_t size);
  // A sub-block whose data was packed by `packing` from `unpackedSize`
  // bytes with CRC-32 `unpackedCrc`. Sub-block data is never solid.
  bool AddPackedSubBlock(const char* name, const void* packed, size_t packedSize, const PackMethod& packing,
                         uint32_t unpackedSize, uint32_t unpackedCrc, uint32_t fileAttr);

  // The end-of-archive block. The archive is complete afterwards.
  bool End();

  // Offset in the first sink where the marker was written.
  uint64_t ArchiveStart() const { return archiveStart_; }
  // A write, a rewrite or the next volume failed: the archive cannot be
  // finished, and every later call fails too.
  bool Failed() const { return stage_ == Stage::Failed; }

private:
  enum class Stage { Start, Open, InEntry, Ended, Failed };

  struct PendingEntry {
    uint64_t headerOffset = 0;
    std::vector<uint8_t> nameField;
    EntryInfo info;
    PackMethod packing;
    uint16_t flags = 0;
    uint64_t unpackedSize = 0;
    // Of the part in the current volume.
    uint64_t packedSize = 0;
  };

  bool Put(const void* data, size_t size);
  // Entry data, split into the next volume where the current one is full.
  bool PutData(const uint8_t* data, size_t size);
  bool PutMainHeader();
  // Starts the next volume when `size` more bytes of headers (and a byte of
  // data with `needsData`) do not fit in the current one.
  bool MakeRoom(uint64_t size, bool needsData);
  bool NextVolume();
  bool SplitEntry();
  bool RewriteHeader(std::vector<uint8_t>& bytes);
  // A header's size in the archive: with its salt and padding when sealed.
  size_t SealedSize(size_t headerSize) const;
  uint64_t EndBlockSize() const;
  bool PutSubBlock(const char* name, const std::vector<uint8_t>& subData, const void* packed,
                   size_t packedSize, const PackMethod& packing, uint32_t unpackedSize,
                   uint32_t unpackedCrc, uint32_t fileAttr, bool encrypted = false);
  // A stored sub-block that belongs to the file before it.
  bool PutFileSubBlock(const char* name, const std::vector<uint8_t>& subData, const void* data, size_t size);
  // A block header after the main header, encrypted when headers are.
  bool PutHeader(const std::vector<uint8_t>& bytes);
  void SealHeader(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& sealed) const;
  bool PutEncrypted(const uint8_t* data, size_t size);
  bool Fail();
  bool BuildNameField(const EntryInfo& info, std::vector<uint8_t>& field, uint16_t& flags) const;
  void EncodeEntry(const PendingEntry& entry, uint32_t fileCrc, std::vector<uint8_t>& out) const;

  VolumeSplitter volumes_;
  ArchiveSettings settings_;
  // CRC-32 of the bytes of the entry's current part as stored.
  uint32_t partCrc_ = 0xFFFFFFFFu;
  Stage stage_ = Stage::Start;
  uint64_t archiveStart_ = 0;
  PendingEntry entry_;
  uint32_t packedCrc_ = 0xFFFFFFFFu;

  char password_[MaxPasswordLength + 1] = {};
  bool encrypted_ = false;
  AesEncryptor dataCipher_;
  // The start of a cipher block that the entry's next bytes complete.
  uint8_t partialBlock_[aes::BlockSize] = {};
  size_t partialSize_ = 0;
};
