/*
 * Tests the build-time rules: SOURCE_DATE_EPOCH text parses to a FileTime counted in 100 ns ticks
 * from Epoch1970, and a TimePolicy clamps entry times to that ceiling and drops access times
 * unless asked to keep them.
 */
#include "pack/build_times.h"

#include <gtest/gtest.h>

namespace {

const FileTime Epoch1970 = 116444736000000000u;

TEST(BuildTimes, SourceDateEpochParsing) {
  struct Case {
    const char* text;
    bool ok;
    FileTime value;
  };
  // Only plain decimal digits are taken: 253402300799 becomes Epoch1970 + 2534023007990000000
  // ticks, one second more is refused, and signs, spaces, letters and the empty string all fail.
  const Case cases[] = {
      {"0", true, Epoch1970},
      {"1700000000", true, Epoch1970 + 1700000000ull * 10000000},
      {"253402300799", true, Epoch1970 + 253402300799ull * 10000000},
      {"253402300800", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12a", false, 0},
  };
  for (const Case& c : cases) {
    FileTime value = 0;
    EXPECT_EQ(ParseSourceDateEpoch(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

ArchiveTime Local(FileTime utc) {
  ArchiveTime t;
  EXPECT_TRUE(FileTimeToArchiveTime(utc, t));
  return t;
}

FileTime Utc(const ArchiveTime& t) {
  FileTime value = 0;
  EXPECT_TRUE(ArchiveTimeToFileTime(t, value));
  return value;
}

TEST(BuildTimes, ClampsLaterTimesAndDropsAccessTime) {
  TimePolicy policy;
  ASSERT_TRUE(ParseSourceDateEpoch("1600000000", policy.ceiling));
  policy.clamped = true;
  const FileTime before = policy.ceiling - 12345678;
  ArchiveTime mtime = Local(policy.ceiling + 5);  // 500 ns after: still too late
  ArchiveTime ctime = Local(before);
  ArchiveTime atime = Local(policy.ceiling + 1000000000);
  ApplyTimePolicy(policy, mtime, ctime, atime);
  EXPECT_EQ(Utc(mtime), policy.ceiling);
  EXPECT_EQ(Utc(ctime), before);
  // With accessTimes unset, a present atime is cleared rather than clamped.
  EXPECT_FALSE(IsTimePresent(&atime));

  policy.accessTimes = true;
  atime = Local(policy.ceiling + 1000000000);
  ArchiveTime absent;
  ApplyTimePolicy(policy, mtime, absent, atime);
  EXPECT_EQ(Utc(atime), policy.ceiling);
  // An absent time stays absent instead of being set to the ceiling.
  EXPECT_FALSE(IsTimePresent(&absent));

  // Without the variable, the times found are kept.
  TimePolicy plain;
  plain.accessTimes = true;
  atime = Local(before + 1000000000);
  ApplyTimePolicy(plain, mtime, ctime, atime);
  EXPECT_EQ(Utc(atime), before + 1000000000);
}

}  // namespace
