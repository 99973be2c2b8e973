/*
 * Checks the conversions between ArchiveTime, the packed MS-DOS date and time word, and
 * 100-nanosecond FileTime values, along with the leap-year rule they rest on. The FileTime tests
 * build their inputs through NoonUtc, so the date checks hold in whatever local zone the machine
 * uses. Sub-second rest values are compared against the local form of each input.
 */
#include "fs/archive_time.h"

#include <gtest/gtest.h>

namespace {

// 2019-01-18 16:34:09 as MS-DOS date and time.
constexpr uint32_t DosExample = 0x4E328444;

// DOS keeps seconds in two-second steps, so 9 comes back as 8. Decoding zeroes rest but leaves
// weekday alone, which is why both start out with other values.
TEST(DosTimeTest, ConvertsBothWaysWithTwoSecondSteps) {
  ArchiveTime time{2019, 1, 18, 16, 34, 9};
  EXPECT_EQ(ArchiveTimeToDos(time), DosExample);
  ArchiveTime back;
  back.rest = 55;
  back.weekday = 4;
  DosToArchiveTime(DosExample, back);
  EXPECT_EQ(back.year, 2019);
  EXPECT_EQ(back.month, 1u);
  EXPECT_EQ(back.day, 18);
  EXPECT_EQ(back.hour, 16);
  EXPECT_EQ(back.minute, 34);
  EXPECT_EQ(back.second, 8u);
  EXPECT_EQ(back.rest, 0);
  EXPECT_EQ(back.weekday, 4u);  // left alone
}

// Only the year bits above the low 25 differ between 1979 and 1980. All ones decodes to 1980 + 127
// = 2107 and to month 15, with no range check.
TEST(DosTimeTest, FieldsAreCutToTheirWidths) {
  ArchiveTime early{1979, 12, 31, 23, 59, 59};
  uint32_t dos = ArchiveTimeToDos(early);
  EXPECT_EQ(dos & 0x01FFFFFF, ArchiveTimeToDos(ArchiveTime{1980, 12, 31, 23, 59, 59}) & 0x01FFFFFF);
  ArchiveTime last;
  DosToArchiveTime(0xFFFFFFFF, last);
  EXPECT_EQ(last.year, 2107);
  EXPECT_EQ(last.month, 15u);
}

TEST(LeapYearTest, GregorianRule) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2020));
  EXPECT_FALSE(IsLeapYear(2019));
  EXPECT_TRUE(IsLeapYear(1600));
}

// A file time at noon UTC stays on the same date in every time zone, so the
// date fields can be checked wherever the tests run.
FileTime NoonUtc(int32_t year, uint32_t month, int32_t day) {
  ArchiveTime local{year, month, day, 12, 0, 0};
  FileTime value = 0;
  EXPECT_TRUE(ArchiveTimeToFileTime(local, value));
  // Undo the local offset that the conversion applied.
  return value + (value - LocalToFileTime(value));
}

// yearDay counts from 0, so 18 January is 17, and weekday counts from Sunday as 0. 1 March 2020
// gets 60 because of 29 February.
TEST(FileTimeTest, YearDayAndWeekday) {
  struct Case {
    int32_t year;
    uint32_t month;
    int32_t day;
    int32_t yearDay;
    uint32_t weekday;
  };
  const Case cases[] = {
      {2019, 3, 1, 59, 5},  {2020, 3, 1, 60, 0},    {2019, 1, 18, 17, 5},
      {2000, 12, 31, 365, 0}, {1900, 12, 31, 364, 1}, {1601, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    ArchiveTime time;
    ASSERT_TRUE(FileTimeToArchiveTime(NoonUtc(c.year, c.month, c.day), time));
    EXPECT_EQ(time.year, c.year);
    EXPECT_EQ(time.month, c.month);
    EXPECT_EQ(time.day, c.day);
    EXPECT_EQ(time.yearDay, c.yearDay) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(time.weekday, c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

// rest is the local value modulo 10,000,000, the 100 ns units below one second, and converting
// back must give the exact input.
TEST(FileTimeTest, RoundTripIsExactTo100Nanoseconds) {
  const FileTime values[] = {
      132000000000000001ULL,  // 2019, with a 100 ns remainder
      132000000099999999ULL,
      125911584000000000ULL,  // 2000-01-01
      116444736000000000ULL,  // 1970-01-01
      2650467743999999999ULL, // far future, still within the calendar
  };
  for (FileTime value : values) {
    ArchiveTime time;
    ASSERT_TRUE(FileTimeToArchiveTime(value, time));
    EXPECT_EQ(time.rest, static_cast<int32_t>(FileTimeToLocal(value) % 10000000));
    FileTime back = 0;
    ASSERT_TRUE(ArchiveTimeToFileTime(time, back));
    EXPECT_EQ(back, value);
  }
}

// Each entry breaks one rule: 29 February outside a leap year, month 0 or 13, day 0, hour 24,
// minute or second 60, a year before 1601, or a rest of a full second.
TEST(FileTimeTest, ImpossibleDatesAreRefused) {
  const ArchiveTime invalid[] = {
      {2019, 2, 29, 0, 0, 0}, {2019, 13, 1, 0, 0, 0}, {2019, 0, 1, 0, 0, 0}, {2019, 1, 0, 0, 0, 0},
      {2019, 1, 1, 24, 0, 0}, {2019, 1, 1, 0, 60, 0}, {2019, 1, 1, 0, 0, 60}, {1600, 1, 1, 0, 0, 0},
      {2019, 1, 1, 0, 0, 0, 10000000},
  };
  for (const ArchiveTime& time : invalid) {
    FileTime value = 1;
    EXPECT_FALSE(ArchiveTimeToFileTime(time, value));
  }
  FileTime leapDay = 0;
  EXPECT_TRUE(ArchiveTimeToFileTime(ArchiveTime{2020, 2, 29, 0, 0, 0}, leapDay));
  FileTime storage = 0;
  EXPECT_EQ(SystemTimeOrNull(nullptr, storage), nullptr);
  ArchiveTime absent;
  EXPECT_EQ(SystemTimeOrNull(&absent, storage), nullptr);
}

}  // namespace
