/*
 * Checks a list that stores narrow strings with optional wide companions and reads them back in
 * order through a cursor that Rewind and Reset put at the start.
 */
#include "support/name_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(NameList, CompanionsStayWithTheirStrings) {
  NameList list;
  EXPECT_EQ(list.Add("a", u"A"), 0u);
  // Add returns where the narrow text starts: "a" and its terminator take 2 bytes, "b" 2 more,
  // "cc" 3, so "d" starts at 7; companions do not move these offsets.
  EXPECT_EQ(list.Add("b", nullptr), 2u);
  EXPECT_EQ(list.Add("cc", u"C"), 4u);
  EXPECT_EQ(list.Add("d", u""), 7u) << "an empty companion counts as none";
  EXPECT_EQ(list.entryCount, 4u);

  for (int pass = 0; pass < 2; pass++) {
    list.Rewind();
    const char* narrow;
    const char16_t* wide;
    ASSERT_TRUE(list.Next(&narrow, &wide));
    EXPECT_STREQ(narrow, "a");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"A");
    ASSERT_TRUE(list.Next(&narrow, &wide));
    EXPECT_STREQ(narrow, "b");
    EXPECT_EQ(wide, nullptr);
    ASSERT_TRUE(list.Next(&narrow, &wide));
    EXPECT_STREQ(narrow, "cc");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"C");
    ASSERT_TRUE(list.Next(&narrow, &wide));
    EXPECT_STREQ(narrow, "d");
    EXPECT_EQ(wide, nullptr);
    EXPECT_FALSE(list.Next(&narrow, &wide));
    // At the end both outputs are set to null.
    EXPECT_EQ(narrow, nullptr);
    EXPECT_EQ(wide, nullptr);
  }
}

TEST(NameList, NextCopyCutsAndTerminates) {
  NameList list;
  list.Add("short", nullptr);
  list.Add("longer name", u"wide longer name");
  char narrow[6];
  char16_t wide[6];
  wide[0] = u'x';
  // The one size limits both buffers, in bytes for narrow and in units for wide.
  ASSERT_TRUE(list.NextCopy(narrow, wide, sizeof narrow));
  EXPECT_STREQ(narrow, "short");
  EXPECT_EQ(wide[0], 0) << "no companion gives an empty wide string";
  ASSERT_TRUE(list.NextCopy(narrow, wide, sizeof narrow));
  // Cut texts keep 5 characters and a terminator.
  EXPECT_STREQ(narrow, "longe");
  EXPECT_EQ(std::u16string(wide), u"wide ");
  EXPECT_FALSE(list.NextCopy(narrow, nullptr, sizeof narrow));
  list.Rewind();
  // A null narrow buffer fails without using up the entry, which is read next.
  EXPECT_FALSE(list.NextCopy(nullptr, wide, sizeof wide));
  ASSERT_TRUE(list.NextCopy(narrow, nullptr, sizeof narrow));
  EXPECT_STREQ(narrow, "short");
}

TEST(NameList, ManyEntriesAndReset) {
  NameList list;
  for (int i = 0; i < 1000; i++) {
    const std::string n = std::to_string(i);
    const std::u16string w(n.begin(), n.end());
    list.Add(n.c_str(), i % 3 == 0 ? w.c_str() : nullptr);
  }
  list.Rewind();
  const char* narrow;
  const char16_t* wide;
  for (int i = 0; i < 1000; i++) {
    ASSERT_TRUE(list.Next(&narrow, &wide));
    ASSERT_EQ(std::to_string(i), narrow);
    ASSERT_EQ(wide != nullptr, i % 3 == 0) << i;
    if (wide != nullptr) {
      ASSERT_EQ(std::u16string(wide), std::u16string(narrow, narrow + strlen(narrow)));
    }
  }
  EXPECT_FALSE(list.Next(&narrow, &wide));

  list.Reset();
  EXPECT_EQ(list.entryCount, 0u);
  EXPECT_EQ(list.narrowText.count, 0);
  EXPECT_FALSE(list.Next(&narrow, &wide));
  // Reset also puts the cursor at the start, so the new entry is read without Rewind.
  list.Add("again", u"AGAIN");
  ASSERT_TRUE(list.Next(&narrow, &wide));
  EXPECT_STREQ(narrow, "again");
  EXPECT_EQ(std::u16string(wide), u"AGAIN");
}
