// Times as the archive carries them: broken-down local time with a 100 ns
// remainder. The system's own form is a FileTime, a count of 100 ns units
// since 1601-01-01 in UTC. Both directions go through the local time offset
// in force at the moment of conversion (not the one at the converted date),
// which keeps the round trip exact to 100 ns.
#pragma once

#include <cstdint>

// 100 ns units since 1601-01-01 00:00 UTC (or local time where named so).
using FileTime = uint64_t;
constexpr uint64_t FileTimeUnitsPerSecond = 10000000;

struct ArchiveTime {
  int32_t year = 0;  // full year; 0 means the time is absent
  uint32_t month = 0;  // 1 to 12
  int32_t day = 0;  // 1 to 31
  int32_t hour = 0;
  int32_t minute = 0;
  uint32_t second = 0;
  int32_t rest = 0;  // below one second, in 100 ns units (0 to 9 999 999)
  uint32_t weekday = 0;  // 0 = Sunday; filled only by FileTimeToArchiveTime
  int32_t yearDay = 0;  // from 0; filled only by FileTimeToArchiveTime
};

// A present time: given and with a year.
inline bool IsTimePresent(const ArchiveTime* time) {
  return time != nullptr && time->year != 0;
}

bool IsLeapYear(int32_t year);

// For the system calls that take three optional times: the converted value
// of a present time (kept in `storage`), or null, which leaves that time as
// it is.
const FileTime* SystemTimeOrNull(const ArchiveTime* time, FileTime& storage);

// `fileTime` is UTC; `out` becomes local time with weekday and yearDay.
// False (and `out` absent) for a time past the calendar's end.
bool FileTimeToArchiveTime(FileTime fileTime, ArchiveTime& out);

// The UTC FileTime of the local time `time`. False when the fields do not
// form a date between the years 1601 and 30827 (month 13, 30 February, ...):
// callers then leave that time unset.
bool ArchiveTimeToFileTime(const ArchiveTime& time, FileTime& out);

// MS-DOS date and time: bits 0-4 second / 2, 5-10 minute, 11-15 hour,
// 16-20 day, 21-24 month, 25-31 year - 1980. Fields are cut to their widths.
uint32_t ArchiveTimeToDos(const ArchiveTime& time);
// The inverse (two-second resolution); rest becomes 0, weekday and yearDay
// are left as they were.
void DosToArchiveTime(uint32_t dos, ArchiveTime& out);

// The platform's local-time offset as the system applies it: that of the
// moment of the call.
FileTime FileTimeToLocal(FileTime utc);
FileTime LocalToFileTime(FileTime local);
