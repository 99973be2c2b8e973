/*
 * Checks how stored entry names become wide and narrow names: the compact encoded form that
 * follows a zero after the narrow bytes, UTF-8 names, and DecodeEntryName, which takes a whole
 * name field and fills both buffers. The helpers build each field at its exact size. They also
 * check that the wide output is terminated right after the count the decoder returns. Cases cover
 * output limits, broken or cut input, and fields from which no wide name results.
 */
#include "archive/entry_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/strings.h"

namespace {

// A name field exactly as stored: narrow bytes, a zero, the encoded form.
// Held in a vector of its exact size so that a read past it is caught by the
// sanitizer build.
std::vector<uint8_t> Field(const std::string& narrow, const std::vector<uint8_t>& encoded) {
  // No terminator follows the encoded bytes, so the field ends where the allocation ends.
  std::vector<uint8_t> field(narrow.begin(), narrow.end());
  field.push_back(0);
  field.insert(field.end(), encoded.begin(), encoded.end());
  return field;
}

// Pre-fills the output with '#' so that a missing terminator at index n fails the check. The
// narrow length and the encoded length are passed separately, and the zero between them is counted
// in neither.
std::u16string DecodeEncoded(const std::string& narrow, const std::vector<uint8_t>& encoded, size_t maxUnits = 1024) {
  const std::vector<uint8_t> field = Field(narrow, encoded);
  std::vector<char16_t> wide(maxUnits, u'#');
  const size_t n = DecodeUnicodeName(field.data(), narrow.size(), encoded.size(), wide.data(), maxUnits);
  EXPECT_EQ(wide[n], 0);
  return std::u16string(wide.data(), n);
}

}  // namespace

TEST(EntryNames, EncodedFormOperations) {
  struct Case {
    const char* what;
    std::string narrow;
    std::vector<uint8_t> encoded;
    std::u16string wide;
  };
  // As these cases show, the first encoded byte is a shared high byte. Each flag byte then gives
  // four two-bit operations, read from its top bits down: 0 takes one byte with high byte 0, 1
  // takes one byte under the shared high byte, 2 takes a low then a high byte, and 3 is a run. In
  // the correction case, 0x81 means length 0x01 + 2 = 3, with correction 0x20 added under high
  // byte 0x04, so 'A' becomes U+0461.
  const Case cases[] = {
      {"one character under the shared high byte", "x", {0x04, 0x40, 0x10}, u"\u0410"},
      {"run copied from the narrow name", "ab", {0x00, 0xC0, 0x00}, u"ab"},
      {"run with correction", "ABC", {0x04, 0xC0, 0x81, 0x20}, u"\u0461\u0462\u0463"},
      {"high byte 0, shared high byte, full character",
       "abc",
       {0x30, 0x18, 'a', 0x42, 0xAC, 0x20},
       u"a\u3042\u20AC"},
      {"second flag byte after four operations",
       "abcde",
       {0x00, 0x00, 'v', 'w', 'x', 'y', 0x40, 'z'},
       u"vwxyz"},
      {"run past the narrow name reads its zero and the encoded bytes",
       "a",
       {0x07, 0xC0, 0x01},
       std::u16string(u"a\0\u0007", 3)},
      {"only the high byte decodes to nothing", "abc", {0x04}, u""},
      {"nothing at all", "abc", {}, u""},
      {"a full character cut by the end of the field reads zeros", "a", {0x00, 0x80, 0x41}, u"A"},
  };
  // A run copies from the start of the whole field, and without a correction no high byte is
  // added. So in the run-past case a length of 3 takes 'a', the zero and the first encoded byte
  // 0x07. A missing high byte of a full character reads as zero.
  for (const Case& c : cases) EXPECT_EQ(DecodeEncoded(c.narrow, c.encoded), c.wide) << c.what;
}

TEST(EntryNames, EncodedFormStopsAtTheLimit) {
  // Runs of 0x7F + 2 characters from a long narrow name, more than the limit.
  std::string narrow(2000, 'n');
  // Each run byte 0x7F asks for 0x7F + 2 = 129 characters, so five flag bytes of four runs ask for
  // 2580 in all.
  std::vector<uint8_t> encoded = {0x00};
  for (int flagByte = 0; flagByte < 5; flagByte++) {
    encoded.push_back(0xFF);
    for (int op = 0; op < 4; op++) encoded.push_back(0x7F);
  }
  // The limit counts the terminator: 1024 units leave room for 1023 characters, 5 for four, and 1
  // for none.
  EXPECT_EQ(DecodeEncoded(narrow, encoded, 1024), std::u16string(1023, u'n'));
  EXPECT_EQ(DecodeEncoded(narrow, encoded, 5), u"nnnn");
  EXPECT_EQ(DecodeEncoded("ab", {0x00, 0x00, 'x', 'y'}, 1), u"");
}

// Decoding stops at the first sequence it rejects and keeps what came before it. The two overlong
// cases pin that such forms give the character they spell.
TEST(EntryNames, Utf8Decoding) {
  struct Case {
    const char* what;
    const char* text;
    std::u16string wide;
  };
  const Case cases[] = {
      {"ASCII", "dir\\a.txt", u"dir\\a.txt"},
      {"two and three bytes", "\xD0\x9F\xE2\x82\xAC", u"\u041F\u20AC"},
      {"four bytes as a surrogate pair", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"broken in the middle", "ab\xD0" "cd", u"ab"},
      {"cut by the terminator", "ab\xE2\x82", u"ab"},
      {"stray continuation byte", "a\x80" "b", u"a"},
      {"above U+10FFFF", "a\xF4\x90\x80\x80" "b", u"a"},
      {"invalid lead byte", "a\xF8\x88\x80\x80\x80", u"a"},
      {"overlong two-byte form", "\xC1\x81", u"A"},
      {"overlong four-byte form", "\xF0\x80\x81\x81", u"A"},
  };
  for (const Case& c : cases) {
    char16_t wide[32];
    // Reading the output up to its terminator and comparing with the returned count checks that n
    // counts only the units written.
    const size_t n = DecodeUtf8(c.text, wide, 32);
    EXPECT_EQ(std::u16string(wide), c.wide) << c.what;
    EXPECT_EQ(n, c.wide.size()) << c.what;
  }
}

TEST(EntryNames, Utf8LimitKeepsPairsWhole) {
  char16_t wide[8];
  // The limit includes the terminator, so 5 units hold four characters. A four-byte sequence needs
  // two units, so with a limit of 4 the decoder stops before it rather than split the pair.
  EXPECT_EQ(DecodeUtf8("abcdefghij", wide, 5), 4u);
  EXPECT_EQ(std::u16string(wide), u"abcd");
  EXPECT_EQ(DecodeUtf8("ab\xF0\x9F\x98\x80", wide, 4), 2u) << "the pair needs two units and there is room for one";
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(DecodeUtf8("ab\xF0\x9F\x98\x80", wide, 5), 4u);
  EXPECT_EQ(DecodeUtf8("abc", wide, 1), 0u);
  EXPECT_EQ(wide[0], 0);

  const std::string longName(3000, 'x');
  std::vector<char16_t> big(1023);
  EXPECT_EQ(DecodeUtf8(longName.c_str(), big.data(), 1023), 1022u);
}

TEST(EntryNames, Utf8FieldGivesWideAndOemNames) {
  // "Папка\файл.txt": Cyrillic, which neither the ANSI nor the OEM code page
  // of a Western system has.
  const std::string utf8 = "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";
  const std::vector<uint8_t> field(utf8.begin(), utf8.end());
  char fileName[NameBufferSize];
  char16_t fileNameW[NameBufferSize];
  // This field has no zero byte and is decoded as UTF-8. The narrow name comes from the wide one,
  // with '?' for each character the code page lacks.
  ASSERT_TRUE(DecodeEntryName(field.data(), field.size(), fileName, fileNameW));
  EXPECT_EQ(std::u16string(fileNameW), u"\u041F\u0430\u043F\u043A\u0430\\\u0444\u0430\u0439\u043B.txt");
  EXPECT_STREQ(fileName, "?????\\????.txt");

  const std::string accented = "caf\xC3\xA9.txt";
  const std::vector<uint8_t> field2(accented.begin(), accented.end());
  ASSERT_TRUE(DecodeEntryName(field2.data(), field2.size(), fileName, fileNameW));
  EXPECT_EQ(std::u16string(fileNameW), u"caf\u00E9.txt");
  EXPECT_STREQ(fileName, "caf\x82.txt") << "e acute in the OEM code page";
}

TEST(EntryNames, EncodedFieldKeepsTheNarrowBytes) {
  const std::vector<uint8_t> field = Field("\x80\x81.txt", {0x04, 0x55, 0x10, 0x11, 0x12, 0x13, 0x00, '.'});
  char fileName[NameBufferSize];
  char16_t fileNameW[NameBufferSize];
  // With a zero in the field, the narrow bytes are kept as they are and the wide name comes from
  // the encoded form alone. High byte 0x04 and flag 0x55 give U+0410 to U+0413, then flag 0x00
  // takes '.'.
  ASSERT_TRUE(DecodeEntryName(field.data(), field.size(), fileName, fileNameW));
  EXPECT_STREQ(fileName, "\x80\x81.txt");
  EXPECT_EQ(std::u16string(fileNameW), u"\u0410\u0411\u0412\u0413.");
}

TEST(EntryNames, NoWideNameResults) {
  char fileName[NameBufferSize];
  char16_t fileNameW[NameBufferSize];
  const std::vector<uint8_t> onlyHighByte = Field("readme.txt", {0x04});
  // Only a high byte decodes to nothing, so the call returns false and leaves just the narrow
  // name. A field that is invalid UTF-8 from its first byte also returns false.
  EXPECT_FALSE(DecodeEntryName(onlyHighByte.data(), onlyHighByte.size(), fileName, fileNameW));
  EXPECT_STREQ(fileName, "readme.txt") << "the narrow name is used alone";
  EXPECT_EQ(fileNameW[0], 0);

  const std::vector<uint8_t> badUtf8 = {0xFF, 'a'};
  EXPECT_FALSE(DecodeEntryName(badUtf8.data(), badUtf8.size(), fileName, fileNameW));
  EXPECT_EQ(fileNameW[0], 0);
}

TEST(EntryNames, LongAndOddUtf8Fields) {
  char fileName[NameBufferSize];
  char16_t fileNameW[NameBufferSize];
  // 4095 bytes without a zero: as much as the reader ever passes.
  std::vector<uint8_t> field(4095, 'a');
  // Both names stop at 1022 characters. The lone surrogate case below keeps U+D800 in the wide
  // name and puts '?' in the narrow one.
  ASSERT_TRUE(DecodeEntryName(field.data(), field.size(), fileName, fileNameW));
  EXPECT_EQ(WStrLen(fileNameW), 1022u);
  EXPECT_EQ(StrLen(fileName), 1022u);

  // An encoded surrogate has no narrow form of its own.
  const std::string lone = "a\xED\xA0\x80" "b";
  const std::vector<uint8_t> loneField(lone.begin(), lone.end());
  ASSERT_TRUE(DecodeEntryName(loneField.data(), loneField.size(), fileName, fileNameW));
  EXPECT_EQ(std::u16string(fileNameW), u"a\xD800" "b");
  EXPECT_STREQ(fileName, "a?b");
}
