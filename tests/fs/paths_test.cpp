/*
 * Tests the path layer as a whole. Safe relative paths, path pieces, name checks and wildcard
 * matching run on fixed tables, and directory scans run against a temporary folder. A
 * DirectoryScan is given a mask with SetMask, then Next fills a FoundEntry until it returns false.
 * The record carries the path, size, directory flag, times, a wide path only when one is needed,
 * and an error flag. FindSingle looks up one exact path into the same kind of record. FullPathName
 * is checked to give one spelling per file.
 */
#include "fs/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fs/file_handle.h"
#include "support/charset.h"
#include "testlib/dbcs_scope.h"
#include "testlib/temp_dir.h"

namespace {

// Widens each byte to one unit, so it is correct only for ASCII; the inputs here are ASCII.
std::u16string Wide(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(SafeRelativePathTest, RemovesEveryWayOutOfTheDestination) {
  // A ".." part with a separator after it removes what precedes it. Drives, leading separators,
  // "\\server\\share" and "." parts go too, while dotted names and a trailing separator stay.
  const std::pair<const char*, const char*> cases[] = {
      {"a/../../c.txt", "c.txt"},
      {"C:/x/y", "x/y"},
      {"./dir/f", "dir/f"},
      {"..", ""},
      {".profile", ".profile"},
      {"a..b/c", "a..b/c"},
      {"\\\\server\\share\\f", "f"},
      {"\\\\server", "server"},  // no share: only the leading separators go
      {"../x", "x"},
      {"..\\..\\x", "x"},
      {"/etc/passwd", "etc/passwd"},
      {"a/b/../c", "c"},
      {"C:C:\\x", "x"},
      {"C:..\\x", "x"},
      {".../x", "x"},
      {"a\\..", "a\\.."},
      {"dir/", "dir/"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    char out[NameBufferSize];
    // The function returns the cleaned path and writes it to out; both must match.
    EXPECT_STREQ(SafeRelativePath(input, out), expected) << input;
    EXPECT_STREQ(out, expected) << input;
    std::u16string wide = Wide(input);
    char16_t wideOut[NameBufferSize];
    // The wide form must produce the widened version of the same expected result.
    SafeRelativePathW(wide.c_str(), wideOut);
    EXPECT_EQ(std::u16string(wideOut), Wide(expected)) << input;
  }
}

TEST(SafeRelativePathTest, WideFormAlsoSkipsANetworkPrefixAfterADrive) {
  char16_t out[NameBufferSize];
  // Only the wide form strips a server and share that follow a drive; the narrow one keeps
  // "srv\\share\\".
  SafeRelativePathW(u"C:\\\\srv\\share\\f", out);
  EXPECT_EQ(std::u16string(out), u"f");
  char narrow[NameBufferSize];
  SafeRelativePath("C:\\\\srv\\share\\f", narrow);
  EXPECT_STREQ(narrow, "srv\\share\\f");
}

TEST(SafeRelativePathTest, CopiesInPlaceAndCutsLongNames) {
  // Cleaning in place works, because output and input may share one buffer.
  char path[NameBufferSize] = "../../inner/name.txt";
  EXPECT_STREQ(SafeRelativePath(path, path), "inner/name.txt");
  EXPECT_STREQ(path, "inner/name.txt");
  std::string longName = "../" + std::string(3000, 'x');
  char out[NameBufferSize + 16];
  // Filling with 'Z' shows the output is limited to NameBufferSize - 1 characters and a
  // terminator, with the byte after it untouched.
  memset(out, 'Z', sizeof out);
  SafeRelativePath(longName.c_str(), out);
  EXPECT_EQ(strlen(out), NameBufferSize - 1);
  EXPECT_EQ(out[NameBufferSize], 'Z');
}

TEST(PathPiecesTest, NamePartLastCharExtension) {
  // The name part begins after the last '/', '\' or drive colon, and it is empty after a trailing
  // separator.
  EXPECT_STREQ(NamePart("C:/dir/name.txt"), "name.txt");
  EXPECT_STREQ(NamePart("dir\\sub\\"), "");
  EXPECT_STREQ(NamePart("C:name"), "name");
  EXPECT_STREQ(NamePart("name"), "name");
  EXPECT_EQ(std::u16string(NamePartW(u"a\\b/c")), u"c");
  EXPECT_EQ(std::u16string(NamePartW(u"D:x")), u"x");
  EXPECT_EQ(*LastChar("abc/"), '/');
  const char* empty = "";
  // An empty string makes LastChar return the string's own start.
  EXPECT_EQ(LastChar(empty), empty);
  EXPECT_STREQ(ExtensionPos("dir.d/name.tar.gz"), ".gz");
  // A dot only in a directory name gives no extension. HasExtension ignores case and takes the
  // extension without its dot.
  EXPECT_EQ(ExtensionPos("dir.d/name"), nullptr);
  EXPECT_TRUE(HasExtension("setup.MOQ", "moq"));
  EXPECT_FALSE(HasExtension("setup", "moq"));
  // One wildcard in the narrow name is enough when no wide form is given.
  EXPECT_TRUE(HasWildcards("a*"));
  EXPECT_FALSE(HasWildcards(NamePair("a*", u"plain")));  // the wide form decides when present
  EXPECT_TRUE(HasWildcards(NamePair("plain", u"a?")));
}

TEST(PathPiecesTest, DoubleByteTrailBytesAreNoSeparators) {
  // While this object lives, a double-byte code page is in force, so a lead byte and its trail
  // byte form one character.
  ScopedDoubleByteCodePage codePage;
  // 0x95 0x5C is one character whose trail byte has the value of '\'.
  const char name[] = "dir\\\x95\x5C.txt";
  EXPECT_STREQ(NamePart(name), "\x95\x5C.txt");
  EXPECT_TRUE(IsValidName("\x95\x5C\x95\x3F"));  // a trail '?' is no wildcard
  char path[] = "a/\x95/b";
  // A null output and size 0 mean conversion in place.
  ToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\\x95/b");  // the '/' after the lead byte is its trail byte
}

TEST(PathPiecesTest, DirectoryPartAndRemoveNamePart) {
  char buffer[NameBufferSize];
  // The directory part keeps its separator or drive colon, and a short buffer cuts it to size - 1
  // characters.
  DirectoryPart("C:/dir/name", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:/dir/");
  DirectoryPart("C:name", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:");
  DirectoryPart("abc/def", buffer, 3);
  EXPECT_STREQ(buffer, "ab");

  // Removing the name part also removes the separator before it, but never a root separator at the
  // start or after a drive.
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
  // When the converted path and its terminator do not fit, the output becomes empty instead of
  // holding a cut path.
  ToBackslashes(path, out, 5);
  EXPECT_STREQ(out, "");
  ToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\b\\c");
}

TEST(PathPiecesTest, DriveLettersAndRoots) {
  // A drive is one letter and a colon; "1:", "" and "C" have none.
  EXPECT_TRUE(HasDriveLetter("i:"));
  EXPECT_TRUE(HasDriveLetter("C:\\x"));
  EXPECT_FALSE(HasDriveLetter("1:"));
  EXPECT_FALSE(HasDriveLetter(""));
  EXPECT_FALSE(HasDriveLetter("C"));
  // Both server and share are needed for a network root. If either is missing and there is no
  // drive, the root is empty and the old buffer contents are overwritten.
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

TEST(PathPiecesTest, SplitVersionSuffix) {
  char narrow[] = "file.txt;3";
  // The number after ';' is returned. The suffix is cut only when the last argument is true, and a
  // name without ';' gives 0.
  EXPECT_EQ(SplitVersionSuffix(narrow, nullptr, true), 3u);
  EXPECT_STREQ(narrow, "file.txt");
  char kept[] = "file.txt;12";
  EXPECT_EQ(SplitVersionSuffix(kept, nullptr, false), 12u);
  EXPECT_STREQ(kept, "file.txt;12");
  char none[] = "file.txt";
  EXPECT_EQ(SplitVersionSuffix(none, nullptr, true), 0u);
  char zero[] = "f;0";
  char16_t wide[] = u"f;7";
  // A given wide form decides the number and is the one that gets cut.
  EXPECT_EQ(SplitVersionSuffix(zero, wide, true), 7u);
  EXPECT_EQ(std::u16string(wide), u"f");
}

TEST(NameValidityTest, IsValidNameAndFixInvalidName) {
  // The drive colon is the only ':' allowed. A space before a separator, control characters,
  // wildcards and <>|" make a name invalid, and so does an empty name.
  const std::pair<const char*, bool> valid[] = {
      {"ab:c", false}, {"c:name", true}, {"", false},     {"a\tb", false}, {"a /b", false},
      {"a b/c", true}, {"a?b", false},   {"a<b", false},  {"a|b", false},  {"a\"b", false},
      {"a*", false},   {"a>b", false},   {"dir\\f", true}, {"a ", true},
  };
  for (const auto& [name, expected] : valid) EXPECT_EQ(IsValidName(name), expected) << name;

  // A full repair turns every bad character into '_'. A partial one replaces only wildcards, a
  // stray ':' and a space before a separator.
  const std::tuple<const char*, bool, const char*> fixes[] = {
      {"a?b:c", true, "a_b_c"},   {"a<b>|\"", true, "a_b___"}, {"a?b*<", false, "a_b_<"},
      {"x\ty", true, "x_y"},      {"x\ty", false, "x\ty"},     {"c:d:e", false, "c:d_e"},
      {"a /b", false, "a_/b"},
  };
  for (const auto& [input, full, expected] : fixes) {
    char name[32];
    strcpy(name, input);
    FixInvalidName(name, full);
    EXPECT_STREQ(name, expected) << input;
  }
}

TEST(WildcardMatchTest, Examples) {
  // Case is ignored. A trailing "." in the pattern also matches a name without an extension, "?"
  // needs exactly one character, and "*" alone matches the empty name.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*.txt", "A.TXT", true},       {"*.*", "README", true},       {"*", "README", true},
      {"*.", "README", true},         {"*.", "README.", true},       {"*.", "READ.ME", false},
      {"a?c", "ac", false},           {"a?c", "abc", true},          {"*.tar", "x.tar.gz", false},
      {"*.gz", "x.tar.gz", true},     {"readme.", "readme", true},   {"readme.*", "readme", true},
      {"read*", "readme.txt", true},  {"*me", "readme", true},       {"*.t?t", "a.b.txt", true},
      {"a*", "", false},              {"", "", true},                {"?", "", false},
      {"*.txt", "txt", false},        {"*x*", "abc", false},         {"*", "", true},
  };
  for (const auto& [pattern, name, expected] : cases)
    EXPECT_EQ(WildcardMatch(pattern, name), expected) << pattern << " vs " << name;
}

TEST(MatchNameTest, Examples) {
  // A wildcard mask without '/' applies to the last name part. A plain mask takes the same path or
  // anything below it at a '/' boundary.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"docs", "docs/a.txt", true},
      {"docs", "docs", true},
      {"docs", "docsx", false},
      {"*.txt", "a.txt", true},
      {"*.txt", "sub/a.txt", true},
      {"sub/*.txt", "sub/x/a.txt", true},
      {"sub/*.txt", "other/a.txt", false},
      {"readme.txt", "readme.txt", true},
      {"readme.txt", "sub/readme.txt", false},
      {"sub/readme.txt", "sub/readme.txt", true},
      {"*.txt", "__moq_x.txt", true},
      {"s*/*.txt", "sub/a.txt", true},
      {"sub/", "sub/a.txt", true},
  };
  for (const auto& [mask, name, expected] : cases)
    EXPECT_EQ(MatchName(mask, name), expected) << mask << " vs " << name;
}

// Each test gets its own temporary folder. List runs one complete scan for a mask and returns the
// found name parts.
class DirectoryScanTest : public ::testing::Test {
protected:
  std::vector<std::string> List(const std::string& mask) {
    DirectoryScan scan;
    scan.SetMask(mask.c_str());
    std::vector<std::string> names;
    FoundEntry record;
    while (scan.Next(record)) names.push_back(NamePart(record.narrowPath));
    // After Next returns false, the record must show no error, so the normal end of a scan and a
    // missing folder are not errors.
    EXPECT_FALSE(record.error);
    // Sorting makes the comparison independent of the order the scan returns entries in.
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir;
};

TEST_F(DirectoryScanTest, ListsMatchingEntriesWithoutDotEntries) {
  dir.Write("a.txt", "12345");
  dir.Write("b.bin", "");
  dir.MakeFolder("sub");
  // "." and ".." are never returned, but folders are. An empty folder and a missing folder both
  // give no entries.
  EXPECT_EQ(List(dir.Path("*")), (std::vector<std::string>{"a.txt", "b.bin", "sub"}));
  EXPECT_EQ(List(dir.Path("*.txt")), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(List(dir.Path("sub\\*")).empty());
  EXPECT_TRUE(List(dir.Path("missing\\*")).empty());
}

TEST_F(DirectoryScanTest, RecordDescribesTheEntry) {
  dir.Write("a.txt", "12345");
  dir.MakeFolder("sub");
  FoundEntry record;
  // FindSingle fills the record for one exact path and returns false when nothing is there.
  ASSERT_TRUE(FindSingle(dir.Path("a.txt").c_str(), record));
  EXPECT_EQ(record.size, 5u);
  EXPECT_FALSE(record.isDirectory);
  EXPECT_EQ(std::string(record.narrowPath), dir.Path("a.txt"));
  EXPECT_EQ(record.widePath[0], 0) << "plain ASCII paths carry no wide form";
  // The modification time is filled in, and dosTime holds the same time converted by
  // ArchiveTimeToDos.
  EXPECT_NE(record.mtime.year, 0);
  EXPECT_EQ(record.dosTime, ArchiveTimeToDos(record.mtime));
  ASSERT_TRUE(FindSingle(dir.Path("sub").c_str(), record));
  EXPECT_TRUE(record.isDirectory);
  // A missing path and a wildcard path both give false with no error set, so FindSingle does not
  // expand masks.
  EXPECT_FALSE(FindSingle(dir.Path("missing").c_str(), record));
  EXPECT_FALSE(record.error);
  EXPECT_FALSE(FindSingle(dir.Path("*.txt").c_str(), record));
  EXPECT_FALSE(record.error);
}

TEST_F(DirectoryScanTest, NonAsciiNamesKeepTheirWideForm) {
  // The name holds non-ASCII characters, so its narrow form comes from WideToNarrow. The test
  // checks that the found record keeps the exact wide path.
  std::u16string wide = Wide(dir.Path("")) + u"\u00e9t\u00e9.txt";
  char narrow[NameBufferSize];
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
  // Next returns false before any SetMask.
  EXPECT_FALSE(scan.Next(record));  // no mask yet
  scan.SetMask(dir.Path("*").c_str());
  EXPECT_TRUE(scan.Next(record));
  // Once a scan has ended, further calls keep returning false. Only a new SetMask starts a fresh
  // scan.
  EXPECT_FALSE(scan.Next(record));
  EXPECT_FALSE(scan.Next(record));
  scan.SetMask(dir.Path("o*").c_str());
  EXPECT_TRUE(scan.Next(record));
}

TEST(FullPathNameTest, RelativePathsBecomeFull) {
  char out[NameBufferSize];
  // The result is absolute, so it differs from the input but keeps the same name part; a shared
  // input and output buffer also works.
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
  // The "." and "dir/.." parts are removed, so both spellings must come out identical.
  FullPathName("./dir/../some_name", relative);
  FullPathName("some_name", plain);
  EXPECT_STREQ(relative, plain);
}

}  // namespace
