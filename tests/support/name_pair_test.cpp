/*
 * NamePair uses its wide name only when one was given and it is not empty.
 */
#include "support/name_pair.h"

#include <gtest/gtest.h>

TEST(NamePair, WideOnlyWhenPresentOnNt) {
  ASSERT_NE(NtMajorVersion(), 0) << "both test platforms behave as NT";
  EXPECT_TRUE(NamePair("a", u"a").UseWide());
  EXPECT_FALSE(NamePair("a", u"").UseWide());
  EXPECT_FALSE(NamePair("a").UseWide());
  EXPECT_FALSE(NamePair("a").HasWide());
}
