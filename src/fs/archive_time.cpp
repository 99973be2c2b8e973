/*
 * Converts between a UTC FileTime and the broken-down local ArchiveTime by counting days from
 * 1601-01-01 with Gregorian leap rules, and packs or unpacks the MS-DOS form.
 * FileTimeToArchiveTime shifts to local time first, splits whole days from the time of day, then
 * finds year and month by stepping forward. ArchiveTimeToFileTime checks every field, sums days,
 * seconds and remainder, and shifts back to UTC.
 */
#include "fs/archive_time.h"

namespace {

constexpr uint64_t UnitsPerDay = FileTimeUnitsPerSecond * 86400;
constexpr int32_t FirstYear = 1601;
constexpr int32_t LastYear = 30827;

const int32_t DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The month must be 1 to 12, since it indexes DaysInMonth directly; only February gains a day.
int32_t MonthLength(int32_t year, uint32_t month) {
  return DaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Days from 1601-01-01 to the first of January of `year`: a 400-year
// Gregorian cycle starts at 1601, so the leap days are plain divisions.
int64_t DaysBeforeYear(int32_t year) {
  // Year 2001 gives 400 * 365 + 100 - 4 + 1 = 146097 days, exactly one cycle.
  int64_t y = year - FirstYear;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

int32_t DaysBeforeMonth(int32_t year, uint32_t month) {
  int32_t days = 0;
  for (uint32_t m = 1; m < month; m++) days += MonthLength(year, m);
  return days;
}

}  // namespace

bool IsLeapYear(int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

const FileTime* SystemTimeOrNull(const ArchiveTime* time, FileTime& storage) {
  if (!IsTimePresent(time) || !ArchiveTimeToFileTime(*time, storage)) return nullptr;
  return &storage;
}

bool FileTimeToArchiveTime(FileTime fileTime, ArchiveTime& out) {
  out = ArchiveTime();
  FileTime local = FileTimeToLocal(fileTime);
  uint64_t days = local / UnitsPerDay;
  uint64_t inDay = local % UnitsPerDay;

  // No year exceeds 366 days, so this estimate is never past the true year and the loop only steps
  // forward. For days = 366 the estimate is 1602, DaysBeforeYear(1603) = 730 stops the loop, and
  // dayInYear becomes 1.
  int32_t year = FirstYear + static_cast<int32_t>(days / 366);
  while (DaysBeforeYear(year + 1) <= static_cast<int64_t>(days)) year++;
  // `out` is still the default here, so its year of 0 marks the time absent.
  if (year > LastYear) return false;
  int32_t dayInYear = static_cast<int32_t>(static_cast<int64_t>(days) - DaysBeforeYear(year));
  uint32_t month = 1;
  while (month < 12 && dayInYear >= DaysBeforeMonth(year, month + 1)) month++;

  out.year = year;
  out.month = month;
  out.day = dayInYear - DaysBeforeMonth(year, month) + 1;
  uint64_t seconds = inDay / FileTimeUnitsPerSecond;
  out.hour = static_cast<int32_t>(seconds / 3600);
  out.minute = static_cast<int32_t>(seconds / 60 % 60);
  out.second = static_cast<uint32_t>(seconds % 60);
  out.rest = static_cast<int32_t>(inDay % FileTimeUnitsPerSecond);
  // 1601-01-01 was a Monday.
  out.weekday = static_cast<uint32_t>((days + 1) % 7);
  out.yearDay = dayInYear;
  return true;
}

bool ArchiveTimeToFileTime(const ArchiveTime& time, FileTime& out) {
  out = 0;
  // The month is checked before the day because MonthLength indexes its table by month;
  // short-circuit order keeps a bad month from reaching it.
  if (time.year < FirstYear || time.year > LastYear || time.month < 1 || time.month > 12 ||
      time.day < 1 || time.day > MonthLength(time.year, time.month) || time.hour < 0 ||
      time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second > 59 || time.rest < 0 ||
      time.rest >= static_cast<int32_t>(FileTimeUnitsPerSecond))
    return false;
  uint64_t days = static_cast<uint64_t>(DaysBeforeYear(time.year)) +
                  static_cast<uint64_t>(DaysBeforeMonth(time.year, time.month)) +
                  static_cast<uint64_t>(time.day - 1);
  uint64_t seconds = static_cast<uint64_t>(time.hour) * 3600 +
                     static_cast<uint64_t>(time.minute) * 60 + time.second;
  FileTime local = days * UnitsPerDay + seconds * FileTimeUnitsPerSecond + static_cast<uint64_t>(time.rest);
  out = LocalToFileTime(local);
  return true;
}

uint32_t ArchiveTimeToDos(const ArchiveTime& time) {
  // For 2000-01-02 10:30:46 the fields hold second 23, minute 30, hour 10, day 2, month 1 and year
  // 20.
  return ((time.second / 2) & 0x1F) | ((static_cast<uint32_t>(time.minute) & 0x3F) << 5) |
         ((static_cast<uint32_t>(time.hour) & 0x1F) << 11) |
         ((static_cast<uint32_t>(time.day) & 0x1F) << 16) | ((time.month & 0x0F) << 21) |
         ((static_cast<uint32_t>(time.year - 1980) & 0x7F) << 25);
}

void DosToArchiveTime(uint32_t dos, ArchiveTime& out) {
  // No field is checked, so a zero day or month is kept and later refused by
  // ArchiveTimeToFileTime.
  out.second = (dos & 0x1F) * 2;
  out.minute = static_cast<int32_t>((dos >> 5) & 0x3F);
  out.hour = static_cast<int32_t>((dos >> 11) & 0x1F);
  out.day = static_cast<int32_t>((dos >> 16) & 0x1F);
  out.month = (dos >> 21) & 0x0F;
  out.year = static_cast<int32_t>(dos >> 25) + 1980;
  out.rest = 0;
}
