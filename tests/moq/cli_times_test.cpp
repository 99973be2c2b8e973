#include "moq/cli_times.h"

#include <gtest/gtest.h>

namespace {

const FileTime Epoch1970 = 116444736000000000u;

// Times go out as ISO 8601 in UTC. The cases are built from UTC instants
// through the local time they are stored in, so that the test holds in
// every time zone.
TEST(CliTimes, IsoUtcTimes) {
  struct Case {
    uint64_t unixSeconds;
    uint32_t ticks;  // 100 ns
    const char* iso;
  };
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00Z"},
      {951782400, 0, "2000-02-29T00:00:00Z"},
      {951868799, 0, "2000-02-29T23:59:59Z"},
      {1709251199, 1234567, "2024-02-29T23:59:59.1234567Z"},
      {4107542400, 0, "2100-03-01T00:00:00Z"},
      {253402300799, 9999999, "9999-12-31T23:59:59.9999999Z"},
  };
  for (const Case& c : cases) {
    ArchiveTime local;
    ASSERT_TRUE(FileTimeToArchiveTime(Epoch1970 + c.unixSeconds * 10000000 + c.ticks, local));
    EXPECT_EQ(IsoUtcTime(local), c.iso);
  }
  EXPECT_EQ(IsoUtcTime(ArchiveTime{}), "");
  ArchiveTime noDate;
  noDate.year = 2024, noDate.month = 2, noDate.day = 30;
  EXPECT_EQ(IsoUtcTime(noDate), "");
}

}  // namespace
