// Field decoding of block headers. Every read goes through HeaderBuffer,
// whose reads past the available bytes yield zeros, so the routines here
// walk the fields in order without checking sizes themselves; the caller
// judges the result by the header CRC and the block positions.
#include "archive/header_decoder.h"

#include "archive/entry_names.h"
#include "support/byte_order.h"
#include "support/crc32.h"
#include "support/memory.h"
#include "support/strings.h"

uint8_t* HeaderBuffer::Room(uint32_t count) {
  const int64_t needed = int64_t(size) + count;
  if (needed > data.count) data.Resize(int32_t(needed));
  return data.items + size;
}

void HeaderBuffer::Append(const void* bytes, uint32_t count) {
  MemCopy(Room(count), bytes, count);
  Commit(count);
}

uint8_t HeaderBuffer::GetByte() {
  if (!Fits(1)) return 0;
  return data.items[pos++];
}

uint16_t HeaderBuffer::Get16() {
  if (!Fits(2)) return 0;
  const uint8_t* p = data.items + pos;
  pos += 2;
  return LoadLittle16(p);
}

uint32_t HeaderBuffer::Get32() {
  if (!Fits(4)) return 0;
  const uint8_t* p = data.items + pos;
  pos += 4;
  return LoadLittle32(p);
}

void HeaderBuffer::GetBytes(void* dest, uint32_t count) {
  if (!Fits(count)) {
    MemFill(dest, 0, count);
    return;
  }
  MemCopy(dest, data.items + pos, count);
  pos += int32_t(count);
}

void HeaderBuffer::Skip(uint32_t count) {
  if (Fits(count)) pos += int32_t(count);
}

uint32_t HeaderBuffer::HeaderCrc(bool upToPos) const {
  if (size <= int32_t(HeadTypeOffset)) return 0xFFFFFFFFu;
  const int32_t end = upToPos ? pos : size;
  if (end <= int32_t(HeadTypeOffset)) return 0xFFFFFFFFu;
  return UpdateCrc32(0xFFFFFFFFu, data.items + HeadTypeOffset, uint32_t(end - HeadTypeOffset));
}

void DecodeBlockHeader(HeaderBuffer& buffer, BlockHeader& header) {
  header.headCrc = buffer.Get16();
  header.headType = buffer.GetByte();
  header.flags = buffer.Get16();
  header.headSize = buffer.Get16();
}

void DecodeArchiveHeader(HeaderBuffer& buffer, ArchiveHeader& header) {
  header.highPosAv = buffer.Get16();
  header.posAv = buffer.Get32();
  // Without the flag the byte is absent and the previous value stays: a
  // fresh reader starts with 0.
  if (header.flags & EncryptVersionFlag) header.encryptVersion = buffer.GetByte();
}

void DecodeEndArchiveHeader(HeaderBuffer& buffer, EndArchiveHeader& header) {
  header.dataCrc = (header.flags & DataCrcFlag) ? buffer.Get32() : 0;
  header.volumeNumber = (header.flags & VolumeNumberFlag) ? buffer.Get16() : 0;
}

static void ReplaceSlashes(EntryHeader& header) {
  // '/' is below 0x40 and so never the trail byte of a double-byte
  // character: a byte-wise replacement is safe in any code page.
  for (char* p = header.fileName; *p != 0; p++)
    if (*p == '/') *p = '\\';
  for (char16_t* p = header.fileNameW; *p != 0; p++)
    if (*p == u'/') *p = u'\\';
}

static void AdjustFileHeader(EntryHeader& header) {
  // Old packers marked folders only by the attribute.
  if (header.unpVer < UnpackVersionFolderFlags && (header.fileAttr & DirectoryAttribute)) header.flags |= DirectoryMask;
  // Attribute bits of unknown systems mean nothing here.
  if (header.hostOs > LastKnownHostOs) header.fileAttr = header.IsDirectory() ? DirectoryAttribute : ArchiveAttribute;
}

static void ReadSubData(HeaderBuffer& buffer, EntryHeader& header) {
  // The size ignores LargeSizeFlag and the extended time: sub-blocks carry
  // neither in practice, and this is how their data has always been located.
  int64_t subSize = int64_t(header.headSize) - header.nameSize - EntryHeaderFixedSize;
  if (header.flags & SaltFlag) subSize -= SaltSize;
  if (subSize <= 0) {
    header.subData.Resize(0);
    return;
  }
  header.subData.Resize(int32_t(subSize));
  buffer.GetBytes(header.subData.items, uint32_t(subSize));
}

void DecodeEntryHeader(HeaderBuffer& buffer, EntryHeader& header) {
  const bool isSubBlock = header.headType == SubBlockType;
  header.packSize = buffer.Get32();
  header.unpSize = buffer.Get32();
  header.hostOs = buffer.GetByte();
  header.fileCrc = buffer.Get32();
  header.fileTime = buffer.Get32();
  header.unpVer = buffer.GetByte();
  header.method = buffer.GetByte();
  header.nameSize = buffer.Get16();
  header.fileAttr = buffer.Get32();

  if (header.flags & LargeSizeFlag) {
    header.highPackSize = buffer.Get32();
    header.highUnpSize = buffer.Get32();
  } else {
    header.highPackSize = 0;
    header.highUnpSize = 0;
    if (header.unpSize == UnknownUnpSize) {
      header.unpSize = 0;
      header.highUnpSize = UnknownHighUnpSize;
    }
  }
  header.fullPackSize = uint64_t(header.highPackSize) << 32 | header.packSize;
  header.fullUnpSize = uint64_t(header.highUnpSize) << 32 | header.unpSize;

  // Only the first 4095 bytes of a name field are looked at. The rest is
  // stepped over so that the fields behind the name are read from where
  // they are stored.
  uint8_t field[MaxNameFieldRead + 1];
  const uint32_t fieldSize = header.nameSize < MaxNameFieldRead ? header.nameSize : MaxNameFieldRead;
  buffer.GetBytes(field, fieldSize);
  field[fieldSize] = 0;
  buffer.Skip(header.nameSize - fieldSize);
  StrCopyZ(header.fileName, reinterpret_cast<const char*>(field), NameBufferSize);

  if (isSubBlock) {
    ReadSubData(buffer, header);
    header.fileNameW[0] = 0;
  } else {
    if (header.flags & UnicodeNameFlag) {
      if (!DecodeEntryName(field, fieldSize, header.fileName, header.fileNameW))
        header.flags &= uint16_t(~UnicodeNameFlag);
    } else {
      header.fileNameW[0] = 0;
    }
    AdjustFileHeader(header);
    ReplaceSlashes(header);
  }

  if (header.flags & SaltFlag) buffer.GetBytes(header.salt, SaltSize);

  DosToArchiveTime(header.fileTime, header.mtime);
  header.ctime = ArchiveTime{};
  header.atime = ArchiveTime{};
  header.arcTime = ArchiveTime{};
  if (header.flags & ExtendedTimeFlag) DecodeExtendedTime(buffer, header);
}

void DecodeExtendedTime(HeaderBuffer& buffer, EntryHeader& header) {
  const uint16_t extTimeFlags = buffer.Get16();
  ArchiveTime* const times[4] = {&header.mtime, &header.ctime, &header.atime, &header.arcTime};
  for (int i = 0; i < 4; i++) {
    const uint16_t nibble = (extTimeFlags >> ((3 - i) * 4)) & 0xF;
    if (!(nibble & ExtTimePresent)) continue;
    ArchiveTime& time = *times[i];
    // The modification time's whole seconds are the header's `fileTime`.
    if (i != 0) DosToArchiveTime(buffer.Get32(), time);
    if (nibble & ExtTimeOddSecond) time.second++;
    // The stored bytes are the most significant ones of a 24-bit count of
    // 100 ns units, lowest stored byte first.
    const int count = nibble & ExtTimeByteCountMask;
    uint32_t rest = 0;
    for (int j = 0; j < count; j++) rest |= uint32_t(buffer.GetByte()) << (8 * (j + 3 - count));
    time.rest = int32_t(rest);
  }
}

uint16_t ComputedEntryHeaderCrc(const HeaderBuffer& buffer, const EntryHeader& header) {
  return StoredHeaderCrc(buffer.HeaderCrc((header.flags & EntryCommentFlag) != 0));
}
