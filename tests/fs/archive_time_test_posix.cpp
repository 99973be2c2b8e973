#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "fs/archive_time.h"

namespace {

// Sets TZ for one test and puts the previous zone back.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    const char* previous = getenv("TZ");
    hadPrevious_ = previous != nullptr;
    if (hadPrevious_) previous_ = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadPrevious_)
      setenv("TZ", previous_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  bool hadPrevious_ = false;
  std::string previous_;
};

TEST(LocalTimeTest, ConversionsApplyTheCurrentOffsetBothWays) {
  // Three hours east of UTC (POSIX writes the sign the other way round).
  ScopedTimeZone zone("UTC-3");
  FileTime midnightUtc = 132000000000000000ULL - 132000000000000000ULL % 864000000000ULL;
  ArchiveTime time;
  ASSERT_TRUE(FileTimeToArchiveTime(midnightUtc + 5, time));
  EXPECT_EQ(time.hour, 3);
  EXPECT_EQ(time.minute, 0);
  EXPECT_EQ(time.rest, 5);
  FileTime back = 0;
  ASSERT_TRUE(ArchiveTimeToFileTime(time, back));
  EXPECT_EQ(back, midnightUtc + 5);
}

TEST(LocalTimeTest, TheOffsetOfNowIsUsedWhateverTheDate) {
  // In a zone with summer time, a winter date converted in summer (or the
  // other way round) still moves by today's offset: the round trip stays
  // exact and every date moves alike.
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  FileTime winter = 131900000000000000ULL;  // 2018-12-23
  FileTime summer = winter + 864000000000ULL * 180;  // 2019-06-21
  EXPECT_EQ(FileTimeToLocal(winter) - winter, FileTimeToLocal(summer) - summer);
  EXPECT_EQ(LocalToFileTime(FileTimeToLocal(winter)), winter);
}

}  // namespace
