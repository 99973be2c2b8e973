/*
 * Tests the helpers that take a path apart and the one that makes it full. Both '/' and '\' act as
 * separators, and a drive colon also ends the directory part. Under a double-byte code page a
 * trail byte is never taken for a separator. FullPathName must give one spelling for one file.
 */
#include "fs/path_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testlib/dbcs_scope.h"

namespace {

TEST(PathPiecesTest, NamePartLastCharExtension) {
  // The name part starts after the last '/', '\' or drive colon, and it is empty when the path
  // ends in a separator.
  EXPECT_STREQ(NamePart("C:/dir/name.txt"), "name.txt");
  EXPECT_STREQ(NamePart("dir\\sub\\"), "");
  EXPECT_STREQ(NamePart("C:name"), "name");
  EXPECT_STREQ(NamePart("name"), "name");
  EXPECT_EQ(std::u16string(NamePartW(u"a\\b/c")), u"c");
  EXPECT_EQ(std::u16string(NamePartW(u"D:x")), u"x");
  EXPECT_EQ(*LastChar("abc/"), '/');
  const char* empty = "";
  // On an empty string LastChar returns the start pointer, not null.
  EXPECT_EQ(LastChar(empty), empty);
  // Only the last dot of the name part counts, so a dot in a directory gives nullptr. HasExtension
  // compares without case and takes the extension without its dot.
  EXPECT_STREQ(ExtensionPos("dir.d/name.tar.gz"), ".gz");
  EXPECT_EQ(ExtensionPos("dir.d/name"), nullptr);
  EXPECT_TRUE(HasExtension("setup.MOQ", "moq"));
  EXPECT_FALSE(HasExtension("setup", "moq"));
}

TEST(PathPiecesTest, DoubleByteTrailBytesAreNoSeparators) {
  ScopedDoubleByteCodePage codePage;
  // 0x95 0x5C is one character whose trail byte has the value of '\'.
  const char name[] = "dir\\\x95\x5C.txt";
  EXPECT_STREQ(NamePart(name), "\x95\x5C.txt");
  char path[] = "a/\x95/b";
  // A null output with size 0 converts the path in place.
  ToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\\x95/b");  // the '/' after the lead byte is its trail byte
}

TEST(PathPiecesTest, DirectoryPartAndRemoveNamePart) {
  char buffer[NameBufferSize];
  // DirectoryPart keeps the trailing separator or drive colon. It cuts to size - 1 characters, so
  // size 3 gives "ab".
  DirectoryPart("C:/dir/name", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:/dir/");
  DirectoryPart("C:name", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:");
  DirectoryPart("abc/def", buffer, 3);
  EXPECT_STREQ(buffer, "ab");

  // RemoveNamePart drops the name and the separator before it. A root separator at the start or
  // after a drive stays, so "C:/name" gives "C:/".
  const std::pair<const char*, const char*> cases[] = {
      {"C:/dir/name", "C:/dir"}, {"C:/name", "C:/"}, {"/name", "/"},
      {"name", ""},              {"C:name", "C:"},   {"a\\b\\", "a\\b"},
  };
  for (const auto& [input, expected] : cases) {
    char path[NameBufferSize];
    strcpy(path, input);
    RemoveNamePart(path);
    EXPECT_STREQ(path, expected) << input;
  }
}

TEST(PathPiecesTest, ToBackslashesIntoABufferThatMayBeTooSmall) {
  char path[] = "a/b/c";
  char out[8] = "junk";
  ToBackslashes(path, out, sizeof out);
  EXPECT_STREQ(out, "a\\b\\c");
  EXPECT_STREQ(path, "a/b/c");
  // Size 5 cannot hold five characters plus the terminator, so the output is left empty rather
  // than cut.
  ToBackslashes(path, out, 5);
  EXPECT_STREQ(out, "");
  ToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\b\\c");
}

TEST(PathPiecesTest, DriveLettersAndRoots) {
  // Only a letter followed by ':' counts as a drive; a digit does not, and neither does a letter
  // alone.
  EXPECT_TRUE(HasDriveLetter("i:"));
  EXPECT_TRUE(HasDriveLetter("C:\\x"));
  EXPECT_FALSE(HasDriveLetter("1:"));
  EXPECT_FALSE(HasDriveLetter(""));
  EXPECT_FALSE(HasDriveLetter("C"));
  // A network root needs both server and share, and it keeps a trailing separator only if the
  // input has one. A server alone or a relative path gives an empty root, which overwrites the old
  // contents of the buffer.
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\dir\\f", "c:\\"},
      {"\\\\srv\\share\\dir\\f", "\\\\srv\\share\\"},
      {"\\\\srv\\share", "\\\\srv\\share"},
      {"\\\\srv", ""},
      {"dir\\f", ""},
  };
  for (const auto& [input, expected] : cases) {
    char root[NameBufferSize] = "junk";
    GetPathRoot(input, root);
    EXPECT_STREQ(root, expected) << input;
  }
}

TEST(FullPathNameTest, RelativePathsBecomeFull) {
  char out[NameBufferSize];
  // The result is an absolute path ending in the same name. Input and output may be one buffer.
  FullPathName("some_name", out);
  EXPECT_STRNE(out, "some_name");
  EXPECT_STREQ(NamePart(out), "some_name");
  char same[NameBufferSize] = "x";
  FullPathName(same, same);
  EXPECT_STREQ(NamePart(same), "x");
}

// Two spellings of one file must give one full name: moq compares them to
// keep an archive out of itself.
TEST(FullPathNameTest, SpellingsOfOneFileGiveOneName) {
  char relative[NameBufferSize];
  char plain[NameBufferSize];
  FullPathName("./dir/../some_name", relative);
  FullPathName("some_name", plain);
  EXPECT_STREQ(relative, plain);
}

}  // namespace
