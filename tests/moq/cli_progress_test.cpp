/*
 * Checks the progress text: FormatThroughput scales a byte rate to a unit. FormatProgressLine
 * builds the percentage, bar, rate and name, and fits the line to the terminal width in UTF-8
 * columns.
 */
#include "moq/cli_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(CliProgress, Throughput) {
  struct Case {
    double rate;
    const char* text;
  };
  // Units step by 1000 and show three digits: 1000 gives "1.00 KB/s" and 12345678 gives "12.3
  // MB/s". Negative rates show 0, and GB/s is the largest unit, so 7e12 gives "7000 GB/s".
  const Case cases[] = {
      {0, "0 B/s"},        {-5, "0 B/s"},           {999, "999 B/s"},
      {1000, "1.00 KB/s"}, {12345678, "12.3 MB/s"}, {850000, "850 KB/s"},
      {2.5e9, "2.50 GB/s"}, {7e12, "7000 GB/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatThroughput(c.rate), c.text) << c.rate;
}

TEST(CliProgress, LineLayout) {
  // Arguments are total, done, rate, name and width. 100 of 200 gives 50%, and the bar fills 10 of
  // its 20 cells.
  EXPECT_EQ(FormatProgressLine(200, 100, 1.5e6, "dir/file.txt", 80),
            " 50% [##########..........]  1.50 MB/s  dir/file.txt");
  // Nothing to do counts as done; done beyond total is clamped.
  EXPECT_EQ(FormatProgressLine(0, 0, 0, "", 80).substr(0, 6), "100% [");
  // 20 done of a total of 10 clamps to 100%.
  EXPECT_EQ(FormatProgressLine(10, 20, 0, "", 80).substr(0, 6), "100% [");
  // Huge totals neither overflow nor round past 100.
  EXPECT_EQ(FormatProgressLine(UINT64_MAX, UINT64_MAX / 2, 0, "", 80).substr(0, 6), " 50% [");
}

TEST(CliProgress, LongNamesAreCutAtTheStartToFitTheWidth) {
  const std::string name = "a/very/long/path/to/some/deeply/nested/file-with-a-long-name.txt";
  // Utf8Columns below width + 1 means the line fits. On wide lines the cut is at the start, marked
  // "...", so the ".txt" end stays.
  for (unsigned width : {10u, 40u, 50u, 60u, 79u}) {
    std::string line = FormatProgressLine(100, 1, 0, name, width);
    EXPECT_LT(Utf8Columns(line), width + 1) << width;
    if (width > 50) {
      EXPECT_NE(line.find("...", 30), std::string::npos) << line;
      EXPECT_EQ(line.substr(line.size() - 4), ".txt");
    }
  }
  // Multi-byte characters are never split.
  const std::string unicode = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82-\xe4\xb8\x96\xe7\x95\x8c.txt";
  for (unsigned width = 30; width < 60; ++width) {
    std::string line = FormatProgressLine(100, 1, 0, unicode, width);
    EXPECT_LT(Utf8Columns(line), width) << width;
    size_t cut = line.find("...");
    if (cut != std::string::npos) {
      // The byte after "..." is not a UTF-8 continuation byte (10xxxxxx), so the cut lands on a
      // character's first byte.
      EXPECT_NE(static_cast<unsigned char>(line[cut + 3]) & 0xC0, 0x80u) << width;
    }
  }
}

}  // namespace
