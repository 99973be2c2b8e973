/*
 * Formats an archive time as ISO 8601 UTC by converting it to file-time units, then its day count
 * to a March-based civil date with era arithmetic.
 */
#include "moq/cli_times.h"

#include <cinttypes>
#include <cstdio>

namespace {

const uint64_t SecondsPerDay = 86400u;

}  // namespace

std::string IsoUtcTime(const ArchiveTime& time) {
  FileTime utc;
  if (!IsTimePresent(&time) || !ArchiveTimeToFileTime(time, utc)) return std::string();
  const uint64_t seconds = utc / FileTimeUnitsPerSecond;
  const uint64_t fraction = utc % FileTimeUnitsPerSecond;
  const uint64_t secondOfDay = seconds % SecondsPerDay;
  // Days since 1600-03-01, when the 400-year cycle of the Gregorian
  // calendar begins with the day after a leap day: 1601-01-01 is day 306.
  const uint64_t days = seconds / SecondsPerDay + 306;
  const uint64_t era = days / 146097;
  const uint64_t dayOfEra = days % 146097;
  // Taking out the leap days counted up to dayOfEra leaves 365 days per year of the era.
  const uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const unsigned day = unsigned(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  // Shifted months 10 and 11 are January and February, which belong to the following calendar
  // year.
  const unsigned month = unsigned(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const uint64_t year = 1600 + era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04" PRIu64 "-%02u-%02uT%02u:%02u:%02u", year, month, day,
                             unsigned(secondOfDay / 3600), unsigned(secondOfDay / 60 % 60), unsigned(secondOfDay % 60));
  // Zero-padded to seven digits, so a fraction of 5000000 shows as .5000000.
  if (fraction != 0) length += std::snprintf(text + length, sizeof text - size_t(length), ".%07" PRIu64, fraction);
  std::snprintf(text + length, sizeof text - size_t(length), "Z");
  return text;
}
