// The archive writer of the companion tool. It shares the block layout's
// constants with the reader (archive/block_records.h) but none of its code.
#include "pack/archive_writer.h"

#include <cstring>

#include "pack/name_encoder.h"
#include "pack/record_writer.h"
#include "support/crc32.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

// Sub-blocks are stored; any version the installer accepts will do.
constexpr uint8_t SubBlockUnpVer = UnpackVersionLz;

// A decoder reads back at most this many UTF-16 units of a UTF-8 name, and
// 1023 of the compact form or of a narrow name.
constexpr size_t MaxUtf8NameUnits = NameBufferSize - 2;
constexpr size_t MaxNameLength = NameBufferSize - 1;

// MS-DOS times cover the years 1980 to 2107; times outside are clamped.
ArchiveTime DosRange(const ArchiveTime& time) {
  ArchiveTime t = time;
  if (t.year < 1980) {
    t = ArchiveTime{};
    t.year = 1980;
    t.month = 1;
    t.day = 1;
  } else if (t.year > 2107) {
    t = ArchiveTime{};
    t.year = 2107;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
  }
  return t;
}

// Sub-second bytes needed for `rest`: the stored bytes are the most
// significant ones of a 24-bit count, so trailing zero bytes are dropped.
int SubSecondBytes(uint32_t rest) {
  if (rest == 0) return 0;
  if ((rest & 0xFFFF) == 0) return 1;
  if ((rest & 0xFF) == 0) return 2;
  return 3;
}

// The extended-time field: one nibble per time (modification, creation,
// last access; the archiving time is never written), then each present
// time's MS-DOS value (not for the modification time, whose whole seconds
// are the header's own) and sub-second bytes.
void PutExtendedTime(HeaderBuilder& header, const EntryInfo& info) {
  const ArchiveTime* const times[3] = {&info.mtime, &info.ctime, &info.atime};
  uint16_t extTimeFlags = 0;
  std::vector<uint8_t> fields;
  for (int i = 0; i < 3; i++) {
    if (i != 0 && times[i]->year == 0) continue;
    const ArchiveTime t = DosRange(*times[i]);
    uint32_t rest = t.rest < 0 ? 0 : uint32_t(t.rest);
    if (rest > 0xFFFFFF) rest = 0xFFFFFF;
    const int count = SubSecondBytes(rest);
    uint16_t nibble = uint16_t(ExtTimePresent | count);
    if (t.second & 1) nibble |= ExtTimeOddSecond;
    extTimeFlags |= uint16_t(nibble << ((3 - i) * 4));
    if (i != 0) {
      const uint32_t dos = ArchiveTimeToDos(t);
      for (int b = 0; b < 4; b++) fields.push_back(uint8_t(dos >> (8 * b)));
    }
    for (int j = 0; j < count; j++) fields.push_back(uint8_t(rest >> (8 * (j + 3 - count))));
  }
  header.Put16(extTimeFlags);
  header.PutBytes(fields.data(), fields.size());
}

bool ContainsMarker(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i + MarkerSize <= size; i++)
    if (memcmp(bytes + i, ArchiveMarker, MarkerSize) == 0) return true;
  return false;
}

// Encrypted stored data is padded to whole cipher blocks, up to 15 bytes
// more than the file.
constexpr uint64_t MaxCipherPadding = aes::BlockSize - 1;

}  // namespace

ArchiveWriter::~ArchiveWriter() {
  MemWipe(password_, sizeof password_);
  WipeKeyCache();
  MemWipe(partialBlock_, sizeof partialBlock_);
}

bool ArchiveWriter::Put(const void* data, size_t size) {
  if (size == 0) return true;
  if (!volumes_.Sink().Write(data, size)) return Fail();
  return true;
}

bool ArchiveWriter::Fail() {
  stage_ = Stage::Failed;
  return false;
}

bool ArchiveWriter::WriteStub(const void* bytes, size_t size) {
  if (stage_ != Stage::Start) return false;
  // The reader takes the first marker it meets, so a marker inside the stub
  // would hide the archive; and it searches only a window from the start.
  if (ContainsMarker(static_cast<const uint8_t*>(bytes), size)) return false;
  if (volumes_.Sink().Size() + size + MarkerSize > SignatureSearchWindow) return false;
  return Put(bytes, size);
}

size_t ArchiveWriter::SealedSize(size_t headerSize) const {
  if (!settings_.encryptHeaders) return headerSize;
  return SaltSize + ((headerSize + MaxCipherPadding) & ~MaxCipherPadding);
}

// Each encrypted header is its salt, then the header padded with zeros to
// whole cipher blocks and encrypted from the derived IV on.
void ArchiveWriter::SealHeader(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& sealed) const {
  const size_t padded = (bytes.size() + MaxCipherPadding) & ~MaxCipherPadding;
  sealed.assign(settings_.salt, settings_.salt + SaltSize);
  sealed.insert(sealed.end(), bytes.begin(), bytes.end());
  sealed.resize(SaltSize + padded, 0);
  uint8_t key[aes::KeySize], iv[aes::BlockSize];
  DeriveKeyAndIv(password_, settings_.salt, false, key, iv);
  AesEncryptor cipher;
  cipher.SetKey(key, iv);
  cipher.EncryptCbc(sealed.data() + SaltSize, padded / aes::BlockSize);
  MemWipe(key, sizeof key);
  MemWipe(iv, sizeof iv);
}

bool ArchiveWriter::PutHeader(const std::vector<uint8_t>& bytes) {
  if (!settings_.encryptHeaders) return Put(bytes.data(), bytes.size());
  std::vector<uint8_t> sealed;
  SealHeader(bytes, sealed);
  return Put(sealed.data(), sealed.size());
}

bool ArchiveWriter::Begin(const ArchiveSettings& settings) {
  if (stage_ != Stage::Start) return false;
  settings_ = settings;
  settings_.password = nullptr;
  encrypted_ = settings.password != nullptr && settings.password[0] != 0;
  if (encrypted_) {
    if (strlen(settings.password) > MaxPasswordLength) return false;
    StrCopyZ(password_, settings.password, sizeof password_);
  } else if (settings.encryptHeaders) {
    return false;
  }
  if (!volumes_.Configure(settings.volumeSize, EndBlockSize())) return false;
  archiveStart_ = volumes_.Sink().Size();
  if (!PutMainHeader()) return false;
  stage_ = Stage::Open;
  return true;
}

// The marker and main header that begin every volume.
bool ArchiveWriter::PutMainHeader() {
  if (!Put(ArchiveMarker, MarkerSize)) return false;
  uint16_t flags = settings_.solid ? SolidFlag : 0;
  if (settings_.encryptHeaders) flags |= EncryptedHeadersFlag;
  if (settings_.volumeSize > 0) {
    flags |= VolumeFlag;
    if (!settings_.oldNumbering) flags |= NewNumberingFlag;
    if (volumes_.Count() == 1) flags |= FirstVolumeFlag;
  }
  HeaderBuilder header(ArchiveHeaderType, flags);
  header.Put16(0);  // highPosAv
  header.Put32(0);  // posAv
  header.Finish();
  if (!Put(header.Bytes().data(), header.Size())) return false;
  volumes_.MarkBlocksStart();
  return true;
}

uint64_t ArchiveWriter::EndBlockSize() const {
  return settings_.encryptHeaders ? SaltSize + aes::BlockSize : BlockHeaderSize;
}

// The end block of a full volume announces the next one.
bool ArchiveWriter::NextVolume() {
  HeaderBuilder header(EndArchiveType, NextVolumeFlag);
  header.Finish();
  if (!PutHeader(header.Bytes())) return false;
  if (!volumes_.Advance()) return Fail();
  return PutMainHeader();
}

bool ArchiveWriter::MakeRoom(uint64_t size, bool needsData) {
  return volumes_.HeadersFit(size, needsData) || NextVolume();
}

// The part written so far gets its final header (SplitAfterFlag, its own
// size, and the CRC of its bytes as stored in place of the file's), the
// volume ends, and the entry goes on in the next one under the same header
// with SplitBeforeFlag.
bool ArchiveWriter::SplitEntry() {
  entry_.flags |= SplitAfterFlag;
  std::vector<uint8_t> bytes;
  EncodeEntry(entry_, ~partCrc_, bytes);
  if (!RewriteHeader(bytes)) return false;
  if (!NextVolume()) return false;
  entry_.flags = uint16_t((entry_.flags & ~SplitAfterFlag) | SplitBeforeFlag);
  entry_.packedSize = 0;
  entry_.headerOffset = volumes_.Sink().Size();
  partCrc_ = 0xFFFFFFFFu;
  EncodeEntry(entry_, 0, bytes);
  return PutHeader(bytes);
}

bool ArchiveWriter::PutData(const uint8_t* data, size_t size) {
  while (size > 0) {
    // CRC updates take 32-bit sizes.
    size_t take = size < 0x40000000 ? size : 0x40000000;
    if (volumes_.Splits()) {
      const uint64_t room = volumes_.DataRoom(entry_.packedSize == 0);
      if (room == 0) {
        if (!SplitEntry()) return false;
        continue;
      }
      if (take > room) take = size_t(room);
    }
    if (!Put(data, take)) return false;
    partCrc_ = UpdateCrc32(partCrc_, data, uint32_t(take));
    entry_.packedSize += take;
    data += take;
    size -= take;
  }
  return true;
}

bool ArchiveWriter::BuildNameField(const EntryInfo& info, std::vector<uint8_t>& field,
                                   uint16_t& flags) const {
  std::string narrow = info.name;
  for (char& c : narrow)
    if (c == '/') c = '\\';
  std::u16string wide = info.nameW;
  for (char16_t& c : wide)
    if (c == u'/') c = u'\\';
  if (narrow.empty() || narrow.size() > MaxNameLength || narrow.find('\0') != std::string::npos)
    return false;

  field.assign(narrow.begin(), narrow.end());
  if (info.nameForm == NameForm::Narrow || wide.empty()) return true;
  if (wide.find(u'\0') != std::u16string::npos) return false;

  if (info.nameForm == NameForm::Utf8) {
    if (wide.size() > MaxUtf8NameUnits) return false;
    std::string utf8;
    EncodeUtf8Name(wide.c_str(), utf8);
    field.assign(utf8.begin(), utf8.end());
  } else {
    if (wide.size() > MaxNameLength) return false;
    std::vector<uint8_t> encoded;
    EncodeUnicodeName(narrow.c_str(), wide.c_str(), encoded);
    field.push_back(0);
    field.insert(field.end(), encoded.begin(), encoded.end());
  }
  flags |= UnicodeNameFlag;
  return true;
}

void ArchiveWriter::EncodeEntry(const PendingEntry& entry, uint32_t fileCrc,
                                std::vector<uint8_t>& out) const {
  HeaderBuilder header(FileHeaderType, entry.flags);
  const bool large = (entry.flags & LargeSizeFlag) != 0;
  header.Put32(uint32_t(entry.packedSize));
  header.Put32(uint32_t(entry.unpackedSize));
  header.Put8(WindowsHostOs);
  header.Put32(fileCrc);
  header.Put32(ArchiveTimeToDos(DosRange(entry.info.mtime)));
  header.Put8(entry.packing.unpVer);
  header.Put8(entry.packing.method);
  header.Put16(uint16_t(entry.nameField.size()));
  header.Put32(entry.info.attributes);
  if (large) {
    header.Put32(uint32_t(entry.packedSize >> 32));
    header.Put32(uint32_t(entry.unpackedSize >> 32));
  }
  header.PutBytes(entry.nameField.data(), entry.nameField.size());
  if (entry.flags & SaltFlag) header.PutBytes(settings_.salt, SaltSize);
  if (entry.flags & ExtendedTimeFlag) PutExtendedTime(header, entry.info);
  header.Finish();
  out = header.Bytes();
}

bool ArchiveWriter::AddDirectory(const EntryInfo& info) {
  if (stage_ != Stage::Open) return false;
  PendingEntry entry;
  entry.flags = LongBlockFlag | DirectoryMask;
  if (settings_.extendedTime) entry.flags |= ExtendedTimeFlag;
  if (!BuildNameField(info, entry.nameField, entry.flags)) return false;
  entry.info = info;
  entry.info.attributes |= DirectoryAttribute;
  std::vector<uint8_t> bytes;
  EncodeEntry(entry, 0, bytes);
  if (bytes.size() > 0xFFFF) return false;
  if (!MakeRoom(SealedSize(bytes.size()), false)) return false;
  return PutHeader(bytes);
}

bool ArchiveWriter::BeginFile(const EntryInfo& info, const PackMethod& packing,
                              uint64_t unpackedSize) {
  if (stage_ != Stage::Open) return false;
  PendingEntry entry;
  entry.flags = LongBlockFlag;
  if (settings_.extendedTime) entry.flags |= ExtendedTimeFlag;
  if (packing.solid) entry.flags |= SolidEntryFlag;
  if (encrypted_) entry.flags |= EncryptedFlag | SaltFlag;
  // A 32-bit size of all ones would read back as "unknown". Packed data may
  // come out slightly larger than the input, so packed methods switch to
  // 64-bit sizes with some room to spare, as does stored data that the
  // cipher pads.
  const uint64_t largeFrom = packing.method != StoredMethod ? 0xF0000000ull
                             : encrypted_                   ? 0xFFFFFFFFull - MaxCipherPadding
                                                            : 0xFFFFFFFFull;
  if (unpackedSize >= largeFrom) entry.flags |= LargeSizeFlag;
  if (!BuildNameField(info, entry.nameField, entry.flags)) return false;
  entry.info = info;
  entry.packing = packing;
  entry.unpackedSize = unpackedSize;

  std::vector<uint8_t> bytes;
  EncodeEntry(entry, 0, bytes);
  if (bytes.size() > 0xFFFF) return false;
  if (!MakeRoom(SealedSize(bytes.size()), unpackedSize > 0)) return false;
  entry.headerOffset = volumes_.Sink().Size();
  if (!PutHeader(bytes)) return false;
  entry_ = std::move(entry);
  packedCrc_ = 0xFFFFFFFFu;
  partCrc_ = 0xFFFFFFFFu;
  if (encrypted_) {
    // Every entry's data starts a new chain from the derived IV.
    uint8_t key[aes::KeySize], iv[aes::BlockSize];
    DeriveKeyAndIv(password_, settings_.salt, packing.unpVer >= 36, key, iv);
    dataCipher_.SetKey(key, iv);
    MemWipe(key, sizeof key);
    MemWipe(iv, sizeof iv);
    partialSize_ = 0;
  }
  stage_ = Stage::InEntry;
  return true;
}

// Whole cipher blocks go out at once; the rest waits in `partialBlock_`.
bool ArchiveWriter::PutEncrypted(const uint8_t* data, size_t size) {
  constexpr size_t ChunkSize = 1 << 16;
  uint8_t chunk[ChunkSize];
  bool ok = true;
  while (ok && size > 0) {
    const size_t room = ChunkSize - partialSize_;
    const size_t take = size < room ? size : room;
    memcpy(chunk, partialBlock_, partialSize_);
    memcpy(chunk + partialSize_, data, take);
    const size_t filled = partialSize_ + take;
    const size_t whole = filled & ~MaxCipherPadding;
    dataCipher_.EncryptCbc(chunk, whole / aes::BlockSize);
    ok = PutData(chunk, whole);
    partialSize_ = filled - whole;
    memcpy(partialBlock_, chunk + whole, partialSize_);
    data += take;
    size -= take;
  }
  MemWipe(chunk, sizeof chunk);
  return ok;
}

bool ArchiveWriter::WritePacked(const void* data, size_t size) {
  if (stage_ != Stage::InEntry) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < size;) {
    const uint32_t n = uint32_t(size - done < 0x40000000 ? size - done : 0x40000000);
    packedCrc_ = UpdateCrc32(packedCrc_, p + done, n);
    done += n;
  }
  if (encrypted_) return PutEncrypted(p, size);
  return PutData(p, size);
}

bool ArchiveWriter::EndFile(uint32_t fileCrc) {
  if (stage_ != Stage::InEntry) return false;
  if (encrypted_ && partialSize_ > 0) {
    memset(partialBlock_ + partialSize_, 0, aes::BlockSize - partialSize_);
    dataCipher_.EncryptCbc(partialBlock_, 1);
    if (!PutData(partialBlock_, aes::BlockSize)) return false;
    partialSize_ = 0;
  }
  if (!(entry_.flags & LargeSizeFlag) && entry_.packedSize > 0xFFFFFFFFull) return Fail();
  std::vector<uint8_t> bytes;
  EncodeEntry(entry_, fileCrc, bytes);
  if (!RewriteHeader(bytes)) return false;
  stage_ = Stage::Open;
  return true;
}

// Same length as the header written before, sealed or not.
bool ArchiveWriter::RewriteHeader(std::vector<uint8_t>& bytes) {
  if (settings_.encryptHeaders) {
    std::vector<uint8_t> sealed;
    SealHeader(bytes, sealed);
    bytes.swap(sealed);
  }
  if (!volumes_.Sink().WriteAt(entry_.headerOffset, bytes.data(), bytes.size())) return Fail();
  return true;
}

bool ArchiveWriter::AddStoredFile(const EntryInfo& info, const void* data, size_t size) {
  if (!BeginFile(info, PackMethod{}, size)) return false;
  if (!WritePacked(data, size)) return false;
  return EndFile(PackedCrc());
}

bool ArchiveWriter::AddSubBlock(const char* name, const void* data, size_t size, uint32_t fileAttr) {
  if (size > 0xFFFFFFFEull) return false;
  PackMethod stored;
  stored.unpVer = SubBlockUnpVer;
  return AddPackedSubBlock(name, data, size, stored, uint32_t(size), Crc32Of(data, uint32_t(size)), fileAttr);
}

bool ArchiveWriter::AddPackedSubBlock(const char* name, const void* packed, size_t packedSize,
                                      const PackMethod& packing, uint32_t unpackedSize, uint32_t unpackedCrc,
                                      uint32_t fileAttr) {
  return PutSubBlock(name, {}, packed, packedSize, packing, unpackedSize, unpackedCrc, fileAttr);
}

bool ArchiveWriter::AddStream(const std::u16string& streamName, const void* data, size_t size) {
  if (streamName.empty() || streamName.size() >= NameBufferSize || size > 0xFFFFFFFEull) return false;
  // The stream's name, ':' first, in UTF-16 low byte first, without a terminator.
  std::vector<uint8_t> subData;
  for (char16_t c : u":" + streamName) {
    subData.push_back(uint8_t(c));
    subData.push_back(uint8_t(c >> 8));
  }
  return PutFileSubBlock("STM", subData, data, size);
}

bool ArchiveWriter::AddSecurity(const void* descriptor, size_t size) {
  return PutFileSubBlock("ACL", {}, descriptor, size);
}

// A file's streams and security descriptor are as private as its data:
// with a password they are encrypted too, each on a chain of its own from
// the derived IV, padded to whole cipher blocks.
bool ArchiveWriter::PutFileSubBlock(const char* name, const std::vector<uint8_t>& subData, const void* data,
                                    size_t size) {
  if (size > 0xFFFFFFFEull - MaxCipherPadding) return false;
  PackMethod stored;
  stored.unpVer = SubBlockUnpVer;
  const uint32_t crc = Crc32Of(data, uint32_t(size));
  if (!encrypted_) return PutSubBlock(name, subData, data, size, stored, uint32_t(size), crc, 0);
  std::vector<uint8_t> sealed(size_t((size + MaxCipherPadding) & ~MaxCipherPadding), 0);
  if (size > 0) memcpy(sealed.data(), data, size);
  uint8_t key[aes::KeySize], iv[aes::BlockSize];
  DeriveKeyAndIv(password_, settings_.salt, stored.unpVer >= 36, key, iv);
  AesEncryptor cipher;
  cipher.SetKey(key, iv);
  MemWipe(key, sizeof key);
  MemWipe(iv, sizeof iv);
  cipher.EncryptCbc(sealed.data(), sealed.size() / aes::BlockSize);
  return PutSubBlock(name, subData, sealed.data(), sealed.size(), stored, uint32_t(size), crc, 0, true);
}

bool ArchiveWriter::PutSubBlock(const char* name, const std::vector<uint8_t>& subData, const void* packed,
                                size_t packedSize, const PackMethod& packing, uint32_t unpackedSize,
                                uint32_t unpackedCrc, uint32_t fileAttr, bool encrypted) {
  if (stage_ != Stage::Open) return false;
  const size_t nameSize = strlen(name);
  if (nameSize == 0 || nameSize > MaxNameLength || packedSize > 0xFFFFFFFEull || packing.solid) return false;
  HeaderBuilder header(SubBlockType, encrypted ? LongBlockFlag | EncryptedFlag | SaltFlag : LongBlockFlag);
  header.Put32(uint32_t(packedSize));
  header.Put32(unpackedSize);
  header.Put8(WindowsHostOs);
  header.Put32(unpackedCrc);
  header.Put32(0);  // no time
  header.Put8(packing.unpVer);
  header.Put8(packing.method);
  header.Put16(uint16_t(nameSize));
  header.Put32(fileAttr);
  header.PutBytes(name, nameSize);
  header.PutBytes(subData.data(), subData.size());
  if (encrypted) header.PutBytes(settings_.salt, SaltSize);
  if (!header.Finish()) return false;
  if (!MakeRoom(SealedSize(header.Size()) + packedSize, false)) return false;
  if (!PutHeader(header.Bytes())) return false;
  return Put(packed, packedSize);
}

bool ArchiveWriter::End() {
  if (stage_ != Stage::Open) return false;
  HeaderBuilder header(EndArchiveType, 0);
  header.Finish();
  if (!PutHeader(header.Bytes())) return false;
  stage_ = Stage::Ended;
  return true;
}
