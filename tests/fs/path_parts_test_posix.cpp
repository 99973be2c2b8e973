#include "fs/path_parts.h"

#include <gtest/gtest.h>

namespace {

// As the Windows call does it, so that moq can compare full names; inside
// the system the backslash separates too.
TEST(FullPathNameTest, AbsolutePathsHaveOneSpelling) {
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"/a/./b", "/a/b"},       {"/a/b/../c", "/a/c"}, {"/a//b///c", "/a/b/c"},
      {"/../../a", "/a"},       {"/a/b/..", "/a"},     {"/a/..", "/"},
      {"/a/b/.", "/a/b"},       {"/.", "/"},           {"/a/..b/.c", "/a/..b/.c"},
      {"/a\\b/..\\c", "/a/c"},   {"\\a\\.\\b", "/a/b"},
  };
  for (const auto& c : cases) {
    char out[NameBufferSize];
    FullPathName(c.path, out);
    EXPECT_STREQ(out, c.full) << c.path;
  }
}

}  // namespace
