// The block format of the archive: the marker, the block types and flags,
// the fixed header fields and their offsets.
//
// An archive is the 7-byte marker followed by blocks. Every block starts with
// the same 7 bytes (CRC, type, flags, size); file headers and sub-blocks are
// followed by their packed data, other blocks by `addSize` bytes when they
// carry LongBlockFlag. All numbers are little-endian.
//
// The reader and the writer of the companion tool share these definitions,
// and none of each other's code.
#pragma once

#include <cstdint>

inline constexpr uint8_t ArchiveMarker[7] = {'M', 'o', 'q', '!', 0x1A, 0x07, 0x00};
inline constexpr uint32_t MarkerSize = 7;

// A marker is searched for only within this many bytes from where the
// search starts (the start of the module for the installer).
inline constexpr uint32_t SignatureSearchWindow = 0x80000 - 16;

// A message catalog may sit in the module between the installer's code and
// the archive: a text block that starts with three "*", "messages" and
// three "*", of which the installer reads at most this many bytes.
inline constexpr int32_t MaxCatalogSize = 65536;

// Sizes of the fixed parts of the headers, the 7 common bytes included.
inline constexpr uint32_t BlockHeaderSize = 7;
inline constexpr uint32_t MainHeaderSize = 13;        // 14 with `encryptVersion`
inline constexpr uint32_t EntryHeaderFixedSize = 32;  // 40 with LargeSizeFlag
inline constexpr uint32_t OldCommentReadSize = 13;    // what is read of an old comment block
// An old-style comment sits inside the main header, right behind its 13 bytes.
inline constexpr uint32_t OldCommentOffset = MarkerSize + MainHeaderSize;

// Field offsets from the start of a block. The header CRC covers the bytes
// from `headType` on.
inline constexpr uint32_t HeadCrcOffset = 0;
inline constexpr uint32_t HeadTypeOffset = 2;
inline constexpr uint32_t FlagsOffset = 3;
inline constexpr uint32_t HeadSizeOffset = 5;
static_assert(HeadSizeOffset + 2 == BlockHeaderSize);
// Main header.
inline constexpr uint32_t HighPosAvOffset = 7;
inline constexpr uint32_t PosAvOffset = 9;
inline constexpr uint32_t EncryptVersionOffset = 13;
static_assert(EncryptVersionOffset == MainHeaderSize);
// File header and sub-block.
inline constexpr uint32_t PackSizeOffset = 7;
inline constexpr uint32_t UnpSizeOffset = 11;
inline constexpr uint32_t HostOsOffset = 15;
inline constexpr uint32_t FileCrcOffset = 16;
inline constexpr uint32_t FileTimeOffset = 20;
inline constexpr uint32_t UnpVerOffset = 24;
inline constexpr uint32_t MethodOffset = 25;
inline constexpr uint32_t NameSizeOffset = 26;
inline constexpr uint32_t FileAttrOffset = 28;
inline constexpr uint32_t HighPackSizeOffset = 32;  // with LargeSizeFlag
inline constexpr uint32_t HighUnpSizeOffset = 36;
static_assert(FileAttrOffset + 4 == EntryHeaderFixedSize && HighUnpSizeOffset + 4 == EntryHeaderFixedSize + 8);

// Name fields are considered only up to this many bytes; the names kept
// from them fit NameBufferSize (support/strings.h).
inline constexpr uint32_t MaxNameFieldRead = 4095;
inline constexpr uint32_t SaltSize = 8;

// Block types (`headType`).
inline constexpr uint8_t ArchiveHeaderType = 0x73;
inline constexpr uint8_t FileHeaderType = 0x74;
inline constexpr uint8_t OldCommentType = 0x75;
inline constexpr uint8_t OldAuthenticityType = 0x76;
inline constexpr uint8_t OldSignatureType = 0x79;
inline constexpr uint8_t SubBlockType = 0x7A;
inline constexpr uint8_t EndArchiveType = 0x7B;

// Any block: data of `addSize` (or, for entries, packed) bytes follows.
inline constexpr uint16_t LongBlockFlag = 0x8000;

// Main header flags.
inline constexpr uint16_t VolumeFlag = 0x0001;
inline constexpr uint16_t OldCommentFlag = 0x0002;
inline constexpr uint16_t SolidFlag = 0x0008;
inline constexpr uint16_t NewNumberingFlag = 0x0010;
inline constexpr uint16_t EncryptedHeadersFlag = 0x0080;
inline constexpr uint16_t FirstVolumeFlag = 0x0100;
inline constexpr uint16_t EncryptVersionFlag = 0x0200;

// Unpack versions: the version of the packing (and of the encryption) that
// an entry needs. Below 20 a folder is marked by its attribute alone; 29 is
// the LZ stream with PPM blocks and filters, and with the first volume flag
// in the main header; 36 is the same stream with key derivation that takes
// long passwords whole.
inline constexpr uint8_t UnpackVersionFolderFlags = 20;
inline constexpr uint8_t UnpackVersionLz = 29;
inline constexpr uint8_t UnpackVersionLongPasswords = 36;

// The versions whose packed data is the LZ stream.
constexpr bool IsLzStreamVersion(uint32_t version) {
  return version == UnpackVersionLz || version == UnpackVersionLongPasswords;
}

// The highest encryption version this reader understands.
inline constexpr uint8_t MaxEncryptVersion = UnpackVersionLongPasswords;

// File header and sub-block flags.
inline constexpr uint16_t SplitBeforeFlag = 0x0001;
inline constexpr uint16_t SplitAfterFlag = 0x0002;
inline constexpr uint16_t EncryptedFlag = 0x0004;
inline constexpr uint16_t EntryCommentFlag = 0x0008;
inline constexpr uint16_t SolidEntryFlag = 0x0010;
inline constexpr uint16_t DirectoryMask = 0x00E0;
inline constexpr uint16_t LargeSizeFlag = 0x0100;
inline constexpr uint16_t UnicodeNameFlag = 0x0200;
inline constexpr uint16_t SaltFlag = 0x0400;
inline constexpr uint16_t FileVersionFlag = 0x0800;
inline constexpr uint16_t ExtendedTimeFlag = 0x1000;

// End-of-archive flags.
inline constexpr uint16_t NextVolumeFlag = 0x0001;
inline constexpr uint16_t DataCrcFlag = 0x0002;
inline constexpr uint16_t ReservedSpaceFlag = 0x0004;
inline constexpr uint16_t VolumeNumberFlag = 0x0008;

// Extended time: one nibble per time in `extTimeFlags`, modification in the
// top nibble. In a nibble, 8 = present, 4 = one second more, 0-3 = number of
// sub-second bytes stored.
inline constexpr uint16_t ExtTimePresent = 0x8;
inline constexpr uint16_t ExtTimeOddSecond = 0x4;
inline constexpr uint16_t ExtTimeByteCountMask = 0x3;

// `hostOs` values up to this one use Windows attribute bits.
inline constexpr uint8_t LastWindowsHostOs = 2;
// The `hostOs` written here: attributes are Windows bits.
inline constexpr uint8_t WindowsHostOs = 2;
// Above this `hostOs`, decoding already replaces the attributes by plain
// file or folder bits.
inline constexpr uint8_t LastKnownHostOs = 5;

// Method bytes: "0" stored up to "5".
inline constexpr uint8_t StoredMethod = '0';
inline constexpr uint8_t BestMethod = '5';

// The unknown-size rule: a 32-bit size of all ones without LargeSizeFlag.
inline constexpr uint32_t UnknownUnpSize = 0xFFFFFFFFu;
inline constexpr uint32_t UnknownHighUnpSize = 0x7FFFFFFFu;
