/*
 * Tests DirectoryScan, which walks the entries matching a mask one Next call at a time. Also tests
 * FindSingle, which fills one FoundEntry for an exact name.
 */
#include "fs/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fs/file_handle.h"
#include "fs/path_parts.h"
#include "support/charset.h"
#include "testlib/temp_dir.h"

namespace {

// Widens byte by byte, so the result is right only for ASCII text.
std::u16string Wide(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

class DirectoryScanTest : public ::testing::Test {
protected:
  // Names are sorted so the comparison does not depend on the order the scan returns them in.
  // record.error is checked after the loop, so a scan that ended is told apart from one that
  // failed.
  std::vector<std::string> List(const std::string& mask) {
    DirectoryScan scan;
    scan.SetMask(mask.c_str());
    std::vector<std::string> names;
    FoundEntry record;
    while (scan.Next(record)) names.push_back(NamePart(record.narrowPath));
    EXPECT_FALSE(record.error);
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir;
};

// "." and ".." never appear, and a missing folder gives an empty list without an error.
TEST_F(DirectoryScanTest, ListsMatchingEntriesWithoutDotEntries) {
  dir.Write("a.txt", "12345");
  dir.Write("b.bin", "");
  dir.MakeFolder("sub");
  EXPECT_EQ(List(dir.Path("*")), (std::vector<std::string>{"a.txt", "b.bin", "sub"}));
  EXPECT_EQ(List(dir.Path("*.txt")), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(List(dir.Path("sub\\*")).empty());
  EXPECT_TRUE(List(dir.Path("missing\\*")).empty());
}

TEST_F(DirectoryScanTest, RecordDescribesTheEntry) {
  dir.Write("a.txt", "12345");
  dir.MakeFolder("sub");
  FoundEntry record;
  ASSERT_TRUE(FindSingle(dir.Path("a.txt").c_str(), record));
  EXPECT_EQ(record.size, 5u);
  EXPECT_FALSE(record.isDirectory);
  EXPECT_EQ(std::string(record.narrowPath), dir.Path("a.txt"));
  EXPECT_EQ(record.widePath[0], 0) << "plain ASCII paths carry no wide form";
  EXPECT_NE(record.mtime.year, 0);
  EXPECT_EQ(record.dosTime, ArchiveTimeToDos(record.mtime));
  ASSERT_TRUE(FindSingle(dir.Path("sub").c_str(), record));
  EXPECT_TRUE(record.isDirectory);
  EXPECT_FALSE(FindSingle(dir.Path("missing").c_str(), record));
  EXPECT_FALSE(record.error);
  // FindSingle refuses a wildcard mask just as it refuses a missing name, in both cases without
  // setting error.
  EXPECT_FALSE(FindSingle(dir.Path("*.txt").c_str(), record));
  EXPECT_FALSE(record.error);
}

TEST_F(DirectoryScanTest, NonAsciiNamesKeepTheirWideForm) {
  std::u16string wide = Wide(dir.Path("")) + u"\u00e9t\u00e9.txt";
  char narrow[NameBufferSize];
  // The narrow form is converted from the wide one and both go into NamePair. The found record
  // must give the wide path back unchanged.
  ASSERT_TRUE(WideToNarrow(wide.c_str(), narrow, sizeof narrow));
  FileHandle file;
  ASSERT_TRUE(file.Create(NamePair(narrow, wide.c_str())));
  ASSERT_TRUE(file.Close());
  FoundEntry record;
  ASSERT_TRUE(FindSingle(NamePair(narrow, wide.c_str()), record));
  EXPECT_EQ(std::u16string(record.widePath), wide);
}

TEST_F(DirectoryScanTest, AFinishedScanStaysFinishedUntilANewMask) {
  dir.Write("only.txt", "");
  DirectoryScan scan;
  FoundEntry record;
  // Next fails before any mask is set and keeps failing once the entries run out. A new mask
  // starts a fresh scan.
  EXPECT_FALSE(scan.Next(record));  // no mask yet
  scan.SetMask(dir.Path("*").c_str());
  EXPECT_TRUE(scan.Next(record));
  EXPECT_FALSE(scan.Next(record));
  EXPECT_FALSE(scan.Next(record));
  scan.SetMask(dir.Path("o*").c_str());
  EXPECT_TRUE(scan.Next(record));
}

}  // namespace
