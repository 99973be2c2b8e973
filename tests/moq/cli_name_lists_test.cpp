/*
 * Checks that ParseNameList splits the bytes of a list file into names, one per line. It also
 * checks that ExpandNameLists reads each listed file and splices its names into options.names at
 * the position stored with it.
 */
#include "moq/cli_name_lists.h"

#include <gtest/gtest.h>

#include "testlib/temp_dir.h"

namespace {

TEST(NameLists, LinesBecomeNames) {
  struct Case {
    std::string bytes;
    std::vector<std::string> names;
  };
  // A leading UTF-8 byte order mark is dropped, and CR LF ends a line like LF does. Empty lines
  // are skipped while inner spaces stay, and empty input gives no names.
  const Case cases[] = {
      {"a.txt\nsub/b.txt\n", {"a.txt", "sub/b.txt"}},
      {"\xEF\xBB\xBF" "first\r\nsecond", {"first", "second"}},
      {"\n\r\n with space \n\n", {" with space "}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    std::string problem;
    EXPECT_TRUE(ParseNameList(c.bytes, names, problem)) << problem;
    EXPECT_EQ(names, c.names);
  }
  std::vector<std::string> names;
  std::string problem;
  EXPECT_FALSE(ParseNameList("good\nbad \xff name\n", names, problem));
  EXPECT_EQ(problem, "line 2 is not a name in UTF-8 that this system can use");
  EXPECT_FALSE(ParseNameList(std::string("nul\0byte", 8), names, problem));
}

// The names of a list go where the list was named, so that the archive
// keeps the order of the command line.
TEST(NameLists, ExpandInPlace) {
  TempDir dir;
  dir.Write("first.txt", "b\nc\n");
  dir.Write("second.txt", "e\n");
  const std::string first = dir.Path("first.txt"), second = dir.Path("second.txt");
  CliOptions options;
  options.names = {"a", "d", "f"};
  // Positions count in the original names: 1 falls after "a" and 2 after "d". That gives a, b, c,
  // d, e, f even though "b" and "c" were inserted first.
  options.listFiles = {{1, first}, {2, second}};
  std::string error;
  ASSERT_TRUE(ExpandNameLists(options, error)) << error;
  EXPECT_EQ(options.names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // A list that cannot be read fails the whole expansion and names its path.
  options.listFiles = {{0, dir.Path("missing.txt")}};
  EXPECT_FALSE(ExpandNameLists(options, error));
  EXPECT_EQ(error, "cannot read the list file " + dir.Path("missing.txt"));
}

}  // namespace
