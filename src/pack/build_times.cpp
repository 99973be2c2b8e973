/*
 * Parses SOURCE_DATE_EPOCH into a FileTime and applies a TimePolicy to an entry's times.
 * ApplyTimePolicy clears the access time unless it is wanted, then with a ceiling passes each time
 * through Clamp.
 */
#include "pack/build_times.h"

namespace {

const uint64_t UnixEpochSeconds = 11644473600u;  // 1601-01-01 to 1970-01-01
const uint64_t LastSecond = 253402300799u;       // 9999-12-31 23:59:59

void Clamp(const TimePolicy& policy, ArchiveTime& time) {
  FileTime value;
  // Fields that form no date stay as found: the writer clamps those to the
  // MS-DOS range on its own.
  if (!IsTimePresent(&time) || !ArchiveTimeToFileTime(time, value) || value <= policy.ceiling) return;
  ArchiveTime ceiling;
  // If the ceiling forms no archive time, the time stays as found.
  if (FileTimeToArchiveTime(policy.ceiling, ceiling)) time = ceiling;
}

}  // namespace

bool ParseSourceDateEpoch(const char* value, FileTime& out) {
  if (value == nullptr || *value == 0) return false;
  uint64_t seconds = 0;
  for (const char* p = value; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    seconds = seconds * 10 + uint64_t(*p - '0');
    // Checking after each digit keeps `seconds` far below overflow before the next multiply by 10.
    if (seconds > LastSecond) return false;
  }
  // Moves to the 1601 epoch. For example, "0" gives 11644473600 seconds times
  // FileTimeUnitsPerSecond.
  out = (seconds + UnixEpochSeconds) * FileTimeUnitsPerSecond;
  return true;
}

void ApplyTimePolicy(const TimePolicy& policy, ArchiveTime& mtime, ArchiveTime& ctime, ArchiveTime& atime) {
  if (!policy.accessTimes) atime = ArchiveTime{};
  if (!policy.clamped) return;
  Clamp(policy, mtime);
  Clamp(policy, ctime);
  Clamp(policy, atime);
}
