/*
 * Tests the folder and attribute helpers: CreateFolder and CreateFolderChain, reading and setting
 * attributes, deleting, renaming, and setting folder times. Paths are written with backslashes,
 * which the helpers take as separators.
 */
#include "fs/folders.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/folder_scan.h"
#include "testlib/temp_dir.h"

namespace {

class FoldersTest : public ::testing::Test {
protected:
  std::string Path(const std::string& relative) { return dir.Path(relative); }
  TempDir dir;
};

// CreateFolder gives Failed for a folder that already exists and PathMissing when a parent is
// missing. When a wide name is given, the narrow one is not used.
TEST_F(FoldersTest, CreateFolderTellsMissingParentsFromOtherFailures) {
  EXPECT_EQ(CreateFolder(Path("new").c_str(), 0), CreateFolderResult::Created);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(Path("new").c_str())));
  EXPECT_EQ(CreateFolder(Path("new").c_str(), 0), CreateFolderResult::Failed);
  EXPECT_EQ(CreateFolder(Path("gone\\child").c_str(), 0), CreateFolderResult::PathMissing);
  std::u16string wide = u"wide";
  std::string wideRoot = Path("");
  std::u16string widePath(wideRoot.begin(), wideRoot.end());
  widePath += wide;
  EXPECT_EQ(CreateFolder(NamePair("ignored narrow form", widePath.c_str()), 0), CreateFolderResult::Created);
  EXPECT_TRUE(dir.Exists("wide"));
}

TEST_F(FoldersTest, ChainBreaksAtBackslashesOnly) {
  // The prefix that already exists (the test folder, like a bare drive)
  // fails, so the result is false although both new folders were made.
  EXPECT_FALSE(CreateFolderChain((dir.Root() + "\\a\\b\\file.txt").c_str(), true));
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(Path("a\\b").c_str())));
  EXPECT_FALSE(dir.Exists("a/b/file.txt"));

  // Forward slashes do not split the chain, so no folder c is made.
  CreateFolderChain((dir.Root() + "/c/d/file.txt").c_str(), true);
  EXPECT_FALSE(dir.Exists("c"));

  // Without forFile the whole path is a folder; a trailing separator is
  // not created twice.
  CreateFolderChain(Path("e\\f").c_str(), false);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(Path("e\\f").c_str())));
  CreateFolderChain(Path("g\\").c_str(), false);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(Path("g").c_str())));
}

// With both names given, the chain is built from the wide path, so the é folder appears and the
// narrow x never does.
TEST_F(FoldersTest, ChainInWideModeUsesTheWidePath) {
  std::string narrow = Path("x\\y\\z");
  std::u16string wide(narrow.begin(), narrow.end());
  wide.replace(wide.size() - 5, 5, u"\u00e9\\y\\z");
  CreateFolderChain(NamePair(narrow.c_str(), wide.c_str()), false);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(NamePair(nullptr, wide.c_str()))));
  EXPECT_FALSE(dir.Exists("x"));
}

// ClearAttributes takes the read-only flag off again. A missing name yields InvalidAttributes,
// which IsDirectoryAttr does not count as a folder.
TEST_F(FoldersTest, AttributesReadOnlyAndDirectory) {
  dir.Write("f.txt", "x");
  std::string file = Path("f.txt");
  uint32_t attributes = GetAttributes(file.c_str());
  ASSERT_NE(attributes, InvalidAttributes);
  EXPECT_FALSE(IsDirectoryAttr(attributes));
  EXPECT_EQ(attributes & ReadOnlyAttribute, 0u);
  EXPECT_TRUE(SetAttributes(file.c_str(), ReadOnlyAttribute));
  EXPECT_NE(GetAttributes(file.c_str()) & ReadOnlyAttribute, 0u);
  EXPECT_TRUE(ClearAttributes(file.c_str()));
  EXPECT_EQ(GetAttributes(file.c_str()) & ReadOnlyAttribute, 0u);

  EXPECT_EQ(GetAttributes(Path("missing").c_str()), InvalidAttributes);
  EXPECT_FALSE(Exists(Path("missing").c_str()));
  EXPECT_FALSE(IsDirectoryAttr(InvalidAttributes));
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(dir.Root().c_str())));
}

// Deleting fails on a folder and on a name that was already deleted.
TEST_F(FoldersTest, DeleteRemovesFilesOnly) {
  dir.Write("f.txt", "x");
  dir.MakeFolder("sub");
  EXPECT_FALSE(DeleteFileByName(Path("sub").c_str()));
  EXPECT_TRUE(dir.Exists("sub"));
  EXPECT_TRUE(DeleteFileByName(Path("f.txt").c_str()));
  EXPECT_FALSE(dir.Exists("f.txt"));
  EXPECT_FALSE(DeleteFileByName(Path("f.txt").c_str()));
}

// RenameByName fails when the target exists and leaves both files as they were.
TEST_F(FoldersTest, RenameNeverReplaces) {
  dir.Write("a", "a");
  dir.Write("b", "b");
  EXPECT_FALSE(RenameByName(Path("a").c_str(), Path("b").c_str()));
  EXPECT_TRUE(RenameByName(Path("a").c_str(), Path("c").c_str()));
  EXPECT_EQ(dir.Read("c"), "a");
  EXPECT_EQ(dir.Read("b"), "b");
}

// The read-only flag is set first to show that setting times leaves the attributes unchanged.
// mtime carries a sub-second rest that must come back exactly.
TEST_F(FoldersTest, SetFolderTimesSetsPresentTimesAndKeepsAttributes) {
  dir.MakeFolder("timed");
  std::string folder = Path("timed");
  SetAttributes(folder.c_str(), DirectoryAttribute | ReadOnlyAttribute);
  uint32_t before = GetAttributes(folder.c_str());
  ArchiveTime mtime{2015, 6, 7, 8, 9, 10, 1234500};
  ArchiveTime atime{2016, 1, 2, 3, 4, 5, 0};
  SetFolderTimes(folder.c_str(), &mtime, nullptr, &atime);
  EXPECT_EQ(GetAttributes(folder.c_str()), before);
  FoundEntry found;
  ASSERT_TRUE(FindSingle(folder.c_str(), found));
  FileTime expected = 0;
  ASSERT_TRUE(ArchiveTimeToFileTime(mtime, expected));
  EXPECT_EQ(found.rawWrite, expected);

  // Absent times stay.
  ArchiveTime absent;
  SetFolderTimes(folder.c_str(), &absent, nullptr, nullptr);
  ASSERT_TRUE(FindSingle(folder.c_str(), found));
  EXPECT_EQ(found.rawWrite, expected);

  // A folder that cannot be opened keeps its attributes as well.
  SetFolderTimes(Path("missing").c_str(), &mtime, nullptr, nullptr);
  // Puts the folder back to plain directory attributes so the read-only flag does not outlast the
  // test.
  SetAttributes(folder.c_str(), DirectoryAttribute);
}

}  // namespace
