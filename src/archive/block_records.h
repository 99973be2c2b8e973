// The in-memory records that every block header is decoded into. The
// layout of the blocks on disk is in format/block_layout.h; the decoding
// lives in header_decoder.h.
#pragma once

#include <cstdint>

#include "format/block_layout.h"
#include "fs/archive_time.h"
#include "fs/folders.h"
#include "support/growable_array.h"
#include "support/strings.h"

struct BlockHeader {
  uint16_t headCrc = 0;
  uint8_t headType = 0;
  uint16_t flags = 0;
  uint16_t headSize = 0;
};

struct ArchiveHeader : BlockHeader {
  uint16_t highPosAv = 0;
  uint32_t posAv = 0;
  uint8_t encryptVersion = 0;
};

struct EndArchiveHeader : BlockHeader {
  uint32_t dataCrc = 0;
  uint16_t volumeNumber = 0;
};

// File header or sub-block (same layout; a sub-block adds `subData`).
struct EntryHeader : BlockHeader {
  uint32_t packSize = 0;
  uint32_t unpSize = 0;
  uint8_t hostOs = 0;
  uint32_t fileCrc = 0;
  uint32_t fileTime = 0;
  uint8_t unpVer = 0;
  uint8_t method = 0;
  uint16_t nameSize = 0;
  uint32_t fileAttr = 0;
  uint32_t highPackSize = 0;
  uint32_t highUnpSize = 0;
  char fileName[NameBufferSize] = {};
  char16_t fileNameW[NameBufferSize] = {};
  uint8_t salt[SaltSize] = {};
  ByteArray subData;
  ArchiveTime mtime = {};
  ArchiveTime ctime = {};
  ArchiveTime atime = {};
  ArchiveTime arcTime = {};
  uint64_t fullPackSize = 0;
  uint64_t fullUnpSize = 0;

  bool IsDirectory() const { return (flags & DirectoryMask) == DirectoryMask; }
  // The header gave the unknown-size value: the data ends where it ends.
  bool HasUnknownSize() const {
    return !(flags & LargeSizeFlag) && unpSize == 0 && highUnpSize == UnknownHighUnpSize;
  }
};
