// What holds for the character sets on every platform; the code-page
// specifics are in the _posix and _win32 twins of this file.
#include "support/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/strings.h"

TEST(Charset, LittleEndianBytesStopAfterZeroOrCount) {
  const char16_t text[] = u"A\u20AC\u00FF";
  uint8_t bytes[12];
  memset(bytes, 0xEE, sizeof bytes);
  // The third argument counts 16-bit units, not bytes: A, U+20AC, U+00FF and the terminator fill 8
  // bytes low byte first, bytes 8 and 9 keep the 0xEE fill, and the result 4 includes the
  // terminator.
  EXPECT_EQ(WideToLeBytes(text, bytes, 10), 4u);
  const uint8_t expected[10] = {0x41, 0x00, 0xAC, 0x20, 0xFF, 0x00, 0x00, 0x00, 0xEE, 0xEE};
  EXPECT_EQ(memcmp(bytes, expected, sizeof expected), 0);

  char16_t back[6];
  for (char16_t& c : back) c = u'x';
  // Reading back stops at the zero unit, which is copied and counted, so only 4 of the 6 allowed
  // units are written.
  EXPECT_EQ(LeBytesToWide(bytes, back, 6), 4u);
  EXPECT_EQ(std::u16string(back), u"A\u20AC\u00FF");
  EXPECT_EQ(back[4], u'x') << "nothing after the zero unit";

  for (char16_t& c : back) c = u'x';
  // With room for 2 units the copy stops mid-string and writes no terminator, so back[2] keeps its
  // 'x'.
  EXPECT_EQ(LeBytesToWide(bytes, back, 2), 2u);
  EXPECT_EQ(back[1], u'\u20AC');
  EXPECT_EQ(back[2], u'x');
  memset(bytes, 0xEE, sizeof bytes);
  // A count of 1 writes only the 2 bytes of 'A'.
  EXPECT_EQ(WideToLeBytes(text, bytes, 1), 1u);
  EXPECT_EQ(bytes[2], 0xEE);
}

TEST(Charset, AsciiSurvivesEveryConversion) {
  const char* name = "Setup\\bin/readme 1.txt";
  char16_t wide[64];
  ASSERT_TRUE(NarrowToWide(name, wide, 64));
  EXPECT_EQ(std::u16string(wide), u"Setup\\bin/readme 1.txt");
  char narrow[64];
  ASSERT_TRUE(WideToNarrow(wide, narrow, sizeof narrow));
  EXPECT_STREQ(narrow, name);

  char buf[64];
  StrCopy(buf, name);
  // The same buffer serves as source and destination.
  EXPECT_TRUE(AnsiToOem(buf, buf, sizeof buf));
  EXPECT_STREQ(buf, name);
  EXPECT_TRUE(OemToAnsi(buf, buf, sizeof buf));
  EXPECT_STREQ(buf, name);
  EXPECT_STREQ(OemToAnsiForDisplay(name), name);
}

TEST(Charset, ConversionsRefuseOrCutWhatDoesNotFit) {
  char16_t wide[4];
  // Sizes count destination units including the terminator, so 4 units hold at most 3 characters.
  EXPECT_FALSE(NarrowToWide("abcd", wide, 4)) << "no room for the terminator";
  EXPECT_TRUE(NarrowToWide("abc", wide, 4));
  char narrow[4];
  EXPECT_FALSE(WideToNarrow(u"abcd", narrow, 4));
  EXPECT_TRUE(WideToNarrow(u"abc", narrow, 4));

  char cut[4];
  // A cut copy returns false but still leaves the first 3 bytes and a terminator.
  EXPECT_FALSE(OemToAnsi("abcdef", cut, sizeof cut));
  EXPECT_STREQ(cut, "abc");
  EXPECT_FALSE(AnsiToOem("abcdef", cut, sizeof cut));
  EXPECT_STREQ(cut, "abc");
}

TEST(Charset, UpperCase) {
  EXPECT_EQ(UpperNameChar('i'), 'I');
  EXPECT_EQ(UpperNameChar('c'), 'C');
  EXPECT_EQ(UpperOemChar('a'), 'A');
  EXPECT_EQ(UpperOemChar('Z'), 'Z');
  EXPECT_EQ(UpperOemChar('1'), '1');
  EXPECT_EQ(UpperOemChar('\x87'), '\x80') << "c cedilla in the OEM code page";
  EXPECT_EQ(UpperOemChar('\x82'), '\x90') << "e acute in the OEM code page";
}

TEST(Charset, CompareNoCase) {
  EXPECT_EQ(StrCompareNoCase("Setup.EXE", "setup.exe"), 0);
  // Case is folded before comparing: raw 'B' (0x42) is below 'a' (0x61), yet "a" still sorts
  // first.
  EXPECT_LT(StrCompareNoCase("a", "B"), 0);
  EXPECT_GT(StrCompareNoCase("b", "A"), 0);
  EXPECT_LT(StrCompareNoCase("ab", "abc"), 0);
  EXPECT_EQ(StrCompareNoCaseN("abcX", "ABCy", 3), 0);
  EXPECT_NE(StrCompareNoCaseN("abcX", "ABCy", 4), 0);
}

TEST(Charset, FormatText) {
  char buf[NameBufferSize];
  // The result is the length written without the terminator: "error: -42" has 10 characters.
  EXPECT_EQ(FormatText(buf, "%s: %d", "error", -42), 10);
  EXPECT_STREQ(buf, "error: -42");

  std::string longText(3000, 'x');
  const int length = FormatText(buf, "%s", longText.c_str());
  // Text longer than the buffer is cut, and the return value is the kept length, 1023, not the
  // 3000 asked for.
  EXPECT_EQ(length, 1023);
  EXPECT_EQ(StrLen(buf), size_t(length));
}
