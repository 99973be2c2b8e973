#include "moq/cli_times.h"

#include <cinttypes>
#include <cstdio>

namespace {

const uint64_t UnixEpochSeconds = 11644473600u;  // 1601-01-01 to 1970-01-01
const uint64_t LastSecond = 253402300799u;       // 9999-12-31 23:59:59
const uint64_t TicksPerSecond = 10000000u;
const uint64_t SecondsPerDay = 86400u;

void Clamp(const TimePolicy& policy, ArchiveTime& time) {
  FileTime value;
  // Fields that form no date stay as found: the writer clamps those to the
  // MS-DOS range on its own.
  if (!IsTimePresent(&time) || !ArchiveTimeToFileTime(time, value) || value <= policy.ceiling) return;
  ArchiveTime ceiling;
  if (FileTimeToArchiveTime(policy.ceiling, ceiling)) time = ceiling;
}

}  // namespace

bool ParseSourceDateEpoch(const char* value, FileTime& out) {
  if (value == nullptr || *value == 0) return false;
  uint64_t seconds = 0;
  for (const char* p = value; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    seconds = seconds * 10 + uint64_t(*p - '0');
    if (seconds > LastSecond) return false;
  }
  out = (seconds + UnixEpochSeconds) * TicksPerSecond;
  return true;
}

void ApplyTimePolicy(const TimePolicy& policy, ArchiveTime& mtime, ArchiveTime& ctime, ArchiveTime& atime) {
  if (!policy.accessTimes) atime = ArchiveTime{};
  if (!policy.clamped) return;
  Clamp(policy, mtime);
  Clamp(policy, ctime);
  Clamp(policy, atime);
}

std::string IsoUtcTime(const ArchiveTime& time) {
  FileTime utc;
  if (!IsTimePresent(&time) || !ArchiveTimeToFileTime(time, utc)) return std::string();
  const uint64_t seconds = utc / TicksPerSecond;
  const uint64_t fraction = utc % TicksPerSecond;
  const uint64_t secondOfDay = seconds % SecondsPerDay;
  // Days since 1600-03-01, when the 400-year cycle of the Gregorian
  // calendar begins with the day after a leap day: 1601-01-01 is day 306.
  const uint64_t days = seconds / SecondsPerDay + 306;
  const uint64_t era = days / 146097;
  const uint64_t dayOfEra = days % 146097;
  const uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const unsigned day = unsigned(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const unsigned month = unsigned(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const uint64_t year = 1600 + era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04" PRIu64 "-%02u-%02uT%02u:%02u:%02u", year, month, day,
                             unsigned(secondOfDay / 3600), unsigned(secondOfDay / 60 % 60), unsigned(secondOfDay % 60));
  if (fraction != 0) length += std::snprintf(text + length, sizeof text - size_t(length), ".%07" PRIu64, fraction);
  std::snprintf(text + length, sizeof text - size_t(length), "Z");
  return text;
}
