// Off Windows, narrow strings are UTF-8 and the OEM code page is 437.
#include <gtest/gtest.h>

#include <string>

#include "support/charset.h"

TEST(CharsetPosix, Utf8ToUtf16AndBack) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xD0\x9F\xD1\x80\xD0\xB8", u"\u041F\u0440\u0438"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"", u""},
  };
  for (const Case& c : cases) {
    char16_t wide[16];
    // A four-byte sequence becomes a surrogate pair, so the third case gives 4 units: a, two for
    // U+1F600, and z.
    ASSERT_TRUE(NarrowToWide(c.utf8, wide, 16)) << c.utf8;
    EXPECT_EQ(std::u16string(wide), c.utf16);
    char narrow[16];
    ASSERT_TRUE(WideToNarrow(wide, narrow, sizeof narrow));
    EXPECT_STREQ(narrow, c.utf8);
  }
}

TEST(CharsetPosix, InvalidInputFailsCleanly) {
  const char* invalid[] = {
      "ab\xC3",              // cut sequence
      "\xC3(",               // bad continuation
      "\xC0\xAF",            // overlong '/'
      "\xED\xA0\x80",        // encoded surrogate
      "\xF4\x90\x80\x80",    // above U+10FFFF
      "\xFF",
  };
  for (const char* s : invalid) {
    char16_t wide[8];
    EXPECT_FALSE(NarrowToWide(s, wide, 8)) << s;
  }
  char16_t wide[8];
  // 'a', a pair and the terminator need 4 units; with 3 the pair is left out whole and 'a' is
  // kept, terminated.
  EXPECT_FALSE(NarrowToWide("a\xF0\x9F\x98\x80", wide, 3)) << "a surrogate pair needs room for both units";
  EXPECT_EQ(std::u16string(wide), u"a");

  char narrow[8];
  // Unpaired surrogates, a high one at the end or a low one at the start, have no UTF-8 form.
  EXPECT_FALSE(WideToNarrow(u"a\xD800", narrow, sizeof narrow));
  EXPECT_FALSE(WideToNarrow(u"\xDC00" "a", narrow, sizeof narrow));
  // Each character takes 3 bytes: two characters and a terminator fit in 7, the third does not.
  EXPECT_FALSE(WideToNarrow(u"\u20AC\u20AC\u20AC", narrow, 7)) << "cut only at a character boundary";
  EXPECT_STREQ(narrow, "\xE2\x82\xAC\xE2\x82\xAC");
}

TEST(CharsetPosix, OemIsCodePage437) {
  char oem[32];
  // Each UTF-8 sequence becomes one OEM byte.
  EXPECT_TRUE(AnsiToOem("caf\xC3\xA9 \xC3\x87\xE2\x96\x88", oem, sizeof oem));
  EXPECT_STREQ(oem, "caf\x82 \x80\xDB");
  // A missing character becomes one '?', not one per byte, and the conversion still reports
  // success.
  EXPECT_TRUE(AnsiToOem("\xD0\x9F\xD1\x80\xD0\xB8", oem, sizeof oem));
  EXPECT_STREQ(oem, "???") << "Cyrillic is not in code page 437";
  // An invalid byte becomes '?' as well.
  EXPECT_TRUE(AnsiToOem("a\xFF" "b", oem, sizeof oem));
  EXPECT_STREQ(oem, "a?b");

  char ansi[32] = "caf\x82\xE0\xFF";
  // The 6 OEM bytes grow to 9 UTF-8 bytes while converting in place.
  EXPECT_TRUE(OemToAnsi(ansi, ansi, sizeof ansi)) << "in place, growing";
  EXPECT_STREQ(ansi, "caf\xC3\xA9\xCE\xB1\xC2\xA0");
  // Each 0x82 needs 2 bytes, so in 4 bytes only one fits beside the terminator.
  EXPECT_FALSE(OemToAnsi("\x82\x82", ansi, 4)) << "cut at a character boundary";
  EXPECT_STREQ(ansi, "\xC3\xA9");

  // Every nonzero OEM byte must come back from UTF-8 unchanged, so no two of them map to the same
  // character.
  for (int b = 1; b < 256; b++) {
    char one[2] = {char(b), 0};
    char back[8];
    ASSERT_TRUE(OemToAnsi(one, back, sizeof back));
    ASSERT_TRUE(AnsiToOem(back, back, sizeof back));
    EXPECT_EQ(uint8_t(back[0]), b) << "round trip of OEM byte " << b;
  }
}

TEST(CharsetPosix, CaseFoldingBeyondAscii) {
  EXPECT_EQ(StrCompareNoCase("\xC3\x84pfel", "\xC3\xA4PFEL"), 0);
  EXPECT_EQ(StrCompareNoCase("\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"), 0);
  EXPECT_NE(StrCompareNoCase("\xC3\xA4", "a"), 0);
  EXPECT_EQ(StrCompareNoCase("\xFF", "\xFF"), 0) << "invalid bytes compare as themselves";
  EXPECT_EQ(UpperOemChar('\xE0'), '\xE0') << "capital alpha is not in code page 437";
  EXPECT_EQ(UpperOemChar('\x84'), '\x8E');
}
