/*
 * On Windows the backslashes stay as stored.
 */
#include "moq/cli_names.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryNamesShown, BackslashesBetweenFolderNames) {
  EXPECT_EQ(DisplayedEntryName("src\\sub\\b.txt"), "src\\sub\\b.txt");
}

}  // namespace
