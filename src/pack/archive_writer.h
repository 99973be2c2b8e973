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

#include "archive/format.h"
#include "crypt/key_derivation.h"
#include "fs/archive_time.h"
#include "fs/file_handle.h"
#include "pack/aes_encryptor.h"

// Where archive bytes go. Bytes already written can be overwritten in place
// (the header of an entry is finished after its data).
class ArchiveSink {
public:
  virtual bool Write(const void* data, size_t size) = 0;
  virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  virtual uint64_t Size() const = 0;

protected:
  ~ArchiveSink() = default;
};

class MemorySink final : public ArchiveSink {
public:
  bool Write(const void* data, size_t size) override;
  bool WriteAt(uint64_t offset, const void* data, size_t size) override;
  uint64_t Size() const override { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

// An archive file being written. The handle is the caller's, open for
// writing (FileHandle::Create); a failed write goes through the handle's own
// retry question and error exit.
class FileSink final : public ArchiveSink {
public:
  explicit FileSink(FileHandle& file) : file_(file) {}
  bool Write(const void* data, size_t size) override;
  bool WriteAt(uint64_t offset, const void* data, size_t size) override;
  uint64_t Size() const override { return size_; }

private:
  FileHandle& file_;
  uint64_t size_ = 0;
};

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
  uint8_t unpVer = 29;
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
};

class ArchiveWriter {
public:
  explicit ArchiveWriter(ArchiveSink& sink) : sink_(sink) {}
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
  // A sub-block whose data was packed by `packing` from `unpackedSize`
  // bytes with CRC-32 `unpackedCrc`. Sub-block data is never solid.
  bool AddPackedSubBlock(const char* name, const void* packed, size_t packedSize, const PackMethod& packing,
                         uint32_t unpackedSize, uint32_t unpackedCrc, uint32_t fileAttr);

  // The end-of-archive block. The archive is complete afterwards.
  bool End();

  // Offset in the sink where the marker was written.
  uint64_t ArchiveStart() const { return archiveStart_; }

private:
  enum class Stage { Start, Open, InEntry, Ended, Failed };

  struct PendingEntry {
    uint64_t headerOffset = 0;
    std::vector<uint8_t> nameField;
    EntryInfo info;
    PackMethod packing;
    uint16_t flags = 0;
    uint64_t unpackedSize = 0;
    uint64_t packedSize = 0;
  };

  bool Put(const void* data, size_t size);
  // A block header after the main header, encrypted when headers are.
  bool PutHeader(const std::vector<uint8_t>& bytes);
  void SealHeader(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& sealed) const;
  bool PutEncrypted(const uint8_t* data, size_t size);
  bool Fail();
  bool BuildNameField(const EntryInfo& info, std::vector<uint8_t>& field, uint16_t& flags) const;
  void EncodeEntry(const PendingEntry& entry, uint32_t fileCrc, std::vector<uint8_t>& out) const;

  ArchiveSink& sink_;
  ArchiveSettings settings_;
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
