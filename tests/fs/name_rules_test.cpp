/*
 * Tests the rules applied to stored entry names. Any path is turned into one that stays below the
 * destination, ";N" version suffixes are split off, and characters a file name may not hold are
 * checked and replaced. The narrow and wide forms run on the same inputs so that the two stay in
 * step. One test runs under a double-byte code page.
 */
#include "fs/name_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "support/strings.h"
#include "testlib/dbcs_scope.h"

namespace {

// Widens byte by byte, so it is right only for ASCII input; every input passed to it here is
// ASCII.
std::u16string Wide(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(SafeRelativePathTest, RemovesEveryWayOutOfTheDestination) {
  // Drive prefixes, leading separators, server and share, and "." parts are removed. A ".." part
  // with a separator after it drops everything before it, so "a/b/../c" gives "c". Names that only
  // contain dots, such as "a..b" or ".profile", and a trailing separator are kept.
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
    // The result is both returned and written to out, and both are checked.
    EXPECT_STREQ(SafeRelativePath(input, out), expected) << input;
    EXPECT_STREQ(out, expected) << input;
    std::u16string wide = Wide(input);
    char16_t wideOut[NameBufferSize];
    // The wide form gets the same input widened and must give the widened expected result.
    SafeRelativePathW(wide.c_str(), wideOut);
    EXPECT_EQ(std::u16string(wideOut), Wide(expected)) << input;
  }
}

TEST(SafeRelativePathTest, WideFormAlsoSkipsANetworkPrefixAfterADrive) {
  char16_t out[NameBufferSize];
  // Here the two forms differ: after the drive, the wide form also strips "\\srv\\share\\", while
  // the narrow one removes only the leading separators and keeps the server and share.
  SafeRelativePathW(u"C:\\\\srv\\share\\f", out);
  EXPECT_EQ(std::u16string(out), u"f");
  char narrow[NameBufferSize];
  SafeRelativePath("C:\\\\srv\\share\\f", narrow);
  EXPECT_STREQ(narrow, "srv\\share\\f");
}

TEST(SafeRelativePathTest, CopiesInPlaceAndCutsLongNames) {
  // Source and destination may be the same buffer.
  char path[NameBufferSize] = "../../inner/name.txt";
  EXPECT_STREQ(SafeRelativePath(path, path), "inner/name.txt");
  EXPECT_STREQ(path, "inner/name.txt");
  std::string longName = "../" + std::string(3000, 'x');
  char out[NameBufferSize + 16];
  // The 'Z' fill shows that the result is cut to NameBufferSize - 1 characters plus its
  // terminator, and nothing past NameBufferSize bytes is touched.
  memset(out, 'Z', sizeof out);
  SafeRelativePath(longName.c_str(), out);
  EXPECT_EQ(strlen(out), NameBufferSize - 1);
  EXPECT_EQ(out[NameBufferSize], 'Z');
}

TEST(NameRulesTest, SplitVersionSuffix) {
  char narrow[] = "file.txt;3";
  // With true the ";3" is cut from the name, with false the name is kept and the number is still
  // returned, and a name with no ';' gives 0.
  EXPECT_EQ(SplitVersionSuffix(narrow, nullptr, true), 3u);
  EXPECT_STREQ(narrow, "file.txt");
  char kept[] = "file.txt;12";
  EXPECT_EQ(SplitVersionSuffix(kept, nullptr, false), 12u);
  EXPECT_STREQ(kept, "file.txt;12");
  char none[] = "file.txt";
  EXPECT_EQ(SplitVersionSuffix(none, nullptr, true), 0u);
  char zero[] = "f;0";
  char16_t wide[] = u"f;7";
  // When a wide form is given, the number comes from it (7, not the narrow 0), and the wide form
  // is cut.
  EXPECT_EQ(SplitVersionSuffix(zero, wide, true), 7u);
  EXPECT_EQ(std::u16string(wide), u"f");
}

TEST(NameRulesTest, IsValidNameAndFixInvalidName) {
  // A ':' is allowed only as the drive colon after a single leading letter, so "c:name" is valid
  // and "ab:c" is not. Control characters, wildcards, <>|" and a space before a separator are
  // refused, and an empty name is invalid; a trailing space is allowed.
  const std::pair<const char*, bool> valid[] = {
      {"ab:c", false}, {"c:name", true}, {"", false},     {"a\tb", false}, {"a /b", false},
      {"a b/c", true}, {"a?b", false},   {"a<b", false},  {"a|b", false},  {"a\"b", false},
      {"a*", false},   {"a>b", false},   {"dir\\f", true}, {"a ", true},
  };
  for (const auto& [name, expected] : valid) EXPECT_EQ(IsValidName(name), expected) << name;

  // With full set to true, every bad character becomes '_'. With false, only wildcards, a ':'
  // outside the drive position and a space before a separator are replaced, so '<' and a tab
  // survive.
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

TEST(NameRulesTest, DoubleByteTrailBytesAreNoWildcards) {
  // The scope object sets a double-byte code page while it lives, so a lead byte and its trail
  // byte are read as one character.
  ScopedDoubleByteCodePage codePage;
  // 0x95 0x3F is one character whose trail byte has the value of '?'.
  EXPECT_TRUE(IsValidName("\x95\x5C\x95\x3F"));  // a trail '?' is no wildcard
}

}  // namespace
