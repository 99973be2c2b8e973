// moq l: one line per entry, the totals, and the archive's own facts.
#pragma once

#include <cstdint>
#include <string>

// What one line shows, taken from an entry header.
struct ListRow {
  uint32_t attributes = 0;  // Windows attribute bits as extraction applies them
  bool isDirectory = false;
  uint64_t size = 0;
  uint64_t packed = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // year 0: no time
  uint32_t crc = 0;
  int method = 0;   // 0 (stored) to 5
  int unpVer = 0;
  bool solid = false, encrypted = false, splitBefore = false, splitAfter = false, unicode = false;
  std::string name;
};

struct ListTotals {
  uint64_t files = 0, folders = 0, size = 0, packed = 0;
};

std::string FormatListHeader();
std::string FormatListRow(const ListRow& row);
std::string FormatListTotals(const ListTotals& totals);
// "37%"; "--" when there is nothing to compare with.
std::string FormatRatio(uint64_t packed, uint64_t size);
