// moq l: one line per entry, the totals, and the archive's own facts; with
// -json the same as one JSON document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/archive_time.h"

// What one entry shows, taken from its header.
struct ListRow {
  uint32_t attributes = 0;  // Windows attribute bits as extraction applies them
  bool isDirectory = false;
  uint64_t size = 0;
  uint64_t packed = 0;
  ArchiveTime mtime, ctime, atime;  // local time, as stored; year 0: absent
  uint32_t crc = 0;
  int method = 0;   // 0 (stored) to 5
  int unpVer = 0;
  bool solid = false, encrypted = false, splitBefore = false, splitAfter = false, unicode = false;
  std::string name;      // narrow, '\' between folder names, as stored
  std::u16string nameW;  // the same in UTF-16; empty when it has no such form
};

struct ListTotals {
  uint64_t files = 0, folders = 0, size = 0, packed = 0;
};

// The archive as a whole.
struct ListFacts {
  uint32_t sfxOffset = 0;  // where the archive starts in its file; not 0 in an installer
  bool solid = false;
  bool isVolume = false;       // part of a set of volumes
  int volumes = 1;             // volumes followed
  bool startsInside = false;   // the volume named is not the set's first
  bool nextVolumeMissing = false;
  bool comment = false;
  bool encryptedHeaders = false;
};

std::string FormatListHeader();
std::string FormatListRow(const ListRow& row);
std::string FormatListTotals(const ListTotals& totals);
// The lines of facts after the totals.
std::string FormatListFacts(const ListFacts& facts);
// "37%"; "--" when there is nothing to compare with.
std::string FormatRatio(uint64_t packed, uint64_t size);

// The whole listing as one JSON document (moq l -json); `archive` is the
// name given on the command line.
std::string FormatListJson(const std::string& archive, const std::vector<ListRow>& rows,
                           const ListTotals& totals, const ListFacts& facts);
