/*
 * Tests the helpers that decide whether a name is a mask and whether a mask selects a single name
 * or a relative path. Table rows go through each function, and any failing row reports its pattern
 * and name.
 */
#include "fs/name_masks.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(HasWildcardsTest, TheWideFormDecidesWhenPresent) {
  EXPECT_TRUE(HasWildcards("a*"));
  // When both forms are given, only the wide one is checked: the narrow "a*" holds a '*', yet the
  // result is false because u"plain" holds none.
  EXPECT_FALSE(HasWildcards(NamePair("a*", u"plain")));  // the wide form decides when present
  EXPECT_TRUE(HasWildcards(NamePair("plain", u"a?")));
}

TEST(WildcardMatchTest, Examples) {
  // The rows show that matching ignores case. A pattern ending in "." also takes a name with no
  // extension: "*." matches "README" but not "READ.ME", and "readme.*" matches "readme". A "?"
  // must consume exactly one character, so "a?c" rejects "ac".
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
  // A mask with wildcards and no '/' is tried on the last name part, so "*.txt" takes "sub/a.txt".
  // A plain mask takes only the same path or what lies below it: "docs" takes "docs/a.txt" but not
  // "docsx", and "readme.txt" misses "sub/readme.txt".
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

}  // namespace
