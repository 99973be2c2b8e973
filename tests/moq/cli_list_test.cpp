/*
 * Checks the list command's text. FormatListRow lays one entry out in fixed columns: attributes,
 * sizes, ratio, time, CRC, method, flag letters and shown name. FormatRatio gives the packed
 * share, and FormatListTotals closes the run.
 */
#include "moq/cli_list.h"

#include <gtest/gtest.h>

#include "moq/cli_names.h"

namespace {

TEST(ListCommand, RowsShowEveryField) {
  ListRow row;
  row.attributes = 0x21;
  row.size = 5000000000ull;  // beyond 32 bits
  row.packed = 1250000000ull;
  row.mtime.year = 2019, row.mtime.month = 1, row.mtime.day = 18;
  row.mtime.hour = 16, row.mtime.minute = 34, row.mtime.second = 8;
  row.crc = 0x1A2B3C;
  row.method = 3;
  row.unpVer = 29;
  row.solid = row.splitAfter = row.unicode = true;
  row.name = "dir\\b.txt";
  // Sizes above 32 bits print whole, and 1250000000 packed of 5000000000 gives 25%. The name
  // passes through DisplayedEntryName, so the expected row depends on the platform.
  EXPECT_EQ(FormatListRow(row),
            ".R..A      5000000000     1250000000   25% 2019-01-18 16:34:08 001A2B3C m3:29 S..>U " +
                DisplayedEntryName("dir\\b.txt"));

  ListRow folder;
  folder.isDirectory = true;
  folder.encrypted = folder.splitBefore = true;
  folder.name = "dir";
  // A folder leaves the size, ratio, time and CRC columns blank but still shows m0:0. Encrypted
  // shows as E and split-before as <.
  EXPECT_EQ(FormatListRow(folder),
            "D....                                                                   m0:0  .E<.. dir");
}

TEST(ListCommand, RatioAndTotals) {
  EXPECT_EQ(FormatRatio(0, 0), "--");
  EXPECT_EQ(FormatRatio(10, 0), "--");
  // The ratio is the first value over the second, rounded: 2 of 3 gives 67%. A zero second value
  // gives "--", and UINT64_MAX over itself gives 100% with no overflow.
  EXPECT_EQ(FormatRatio(1, 3), "33%");
  EXPECT_EQ(FormatRatio(2, 3), "67%");
  EXPECT_EQ(FormatRatio(UINT64_MAX, UINT64_MAX), "100%");
  EXPECT_EQ(FormatRatio(300, 100), "300%");
  // With 1 file, 2 folders, 100 bytes and 50 packed, the line shows 50% and singular or plural
  // counts.
  ListTotals totals{1, 2, 100, 50};
  EXPECT_EQ(FormatListTotals(totals), "                  100             50   50%                                          1 file, 2 "
            "folders");
}

}  // namespace
