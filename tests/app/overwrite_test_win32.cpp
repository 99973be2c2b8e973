#include <gtest/gtest.h>

#include <string>

#include "app/overwrite.h"
#include "fs/folder_scan.h"
#include "testlib/temp_dir.h"

namespace {

TEST(ShortNameClashWin32Test, AnEntryNamedLikeAnotherFilesAliasMovesTheAliasAway) {
  TempDir dir;
  dir.Write("long file name.txt", "keep");
  FoundEntry found;
  ASSERT_TRUE(FindSingle(dir.Path("long file name.txt").c_str(), found));
  if (found.shortName[0] == 0) GTEST_SKIP() << "this file system keeps no short names";
  std::string alias = dir.Path(found.shortName);
  EXPECT_TRUE(ResolveShortNameClash(alias.c_str(), nullptr));
  // The file keeps its long name and content; only its alias may change.
  EXPECT_EQ(dir.Read("long file name.txt"), "keep");
  EXPECT_FALSE(dir.Exists("rtmp0"));
  // Its own long name is no clash.
  EXPECT_FALSE(ResolveShortNameClash(dir.Path("long file name.txt").c_str(), nullptr));
}

}  // namespace
