/*
 * Checks the string helpers for narrow and 16-bit text: bounded copies, searches, comparisons,
 * decimal parsing and character class tests.
 */
#include "support/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Strings, CopyZAlwaysTerminatesWithinSize) {
  struct Case {
    const char* src;
    size_t size;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", 1, ""}, {"abc", 2, "a"}, {"abc", 3, "ab"}, {"abc", 4, "abc"}, {"abc", 10, "abc"}, {"", 5, ""},
  };
  for (const Case& c : cases) {
    char dst[12];
    memset(dst, 'x', sizeof dst);
    // Size counts the terminator: size n copies at most n - 1 characters, and dst[size] must stay
    // 'x'.
    StrCopyZ(dst, c.src, c.size);
    EXPECT_STREQ(dst, c.expected) << c.src << " size " << c.size;
    EXPECT_EQ(dst[c.size], 'x') << "wrote past size " << c.size;
  }
  char untouched[4] = "xyz";
  // A zero size writes nothing, not even a terminator.
  StrCopyZ(untouched, "abc", 0);
  EXPECT_STREQ(untouched, "xyz");
}

TEST(Strings, CopyNTerminatesOnlyWhenTheSourceIsShorter) {
  char dst[8];
  memset(dst, 'x', sizeof dst);
  // Exactly n characters leave no terminator.
  StrCopyN(dst, "abcd", 4);
  EXPECT_EQ(std::string(dst, 8), "abcdxxxx");

  memset(dst, 'x', sizeof dst);
  // A shorter source gets one terminator and the rest of the n bytes stay untouched, unlike
  // strncpy, which pads with zeros.
  StrCopyN(dst, "ab", 6);
  EXPECT_EQ(std::string(dst, 8), std::string("ab\0xxxxx", 8));

  char16_t wdst[4] = {u'x', u'x', u'x', u'x'};
  WStrCopyN(wdst, u"ab", 2);
  EXPECT_EQ(wdst[1], u'b');
  EXPECT_EQ(wdst[2], u'x');
  WStrCopyN(wdst, u"c", 4);
  EXPECT_EQ(wdst[1], 0);
  EXPECT_EQ(wdst[2], u'x');
  WStrCopyN(wdst, u"zz", 0);
  EXPECT_EQ(wdst[0], u'c') << "a zero-sized destination gets nothing";
}

TEST(Strings, CopyReturnsTheTerminatorForAppending) {
  char buf[16];
  char* end = StrCopy(buf, "dir");
  // StrCopy returns its terminator, so the next copy appends there.
  EXPECT_EQ(end, buf + 3);
  StrCopy(end, "\\a");
  StrCat(buf, ".txt");
  EXPECT_STREQ(buf, "dir\\a.txt");

  char16_t wbuf[16];
  StrCopy(buf, "");
  WStrCat(WStrCopy(wbuf, u"x") - 1, u"yz");
  EXPECT_EQ(std::u16string(wbuf), u"xyz");
}

TEST(Strings, SearchesCompareUnsignedBytes) {
  const char s[] = "a\xE9" "b\\c\\\xE9";
  // Layout: 'a', 0xE9, 'b', '\\' at 3, 'c', '\\' at 5, 0xE9 at 6; finding 0xE9 shows a negative
  // char is matched as the same byte.
  EXPECT_EQ(StrChr(s, '\\'), s + 3);
  EXPECT_EQ(StrRChr(s, '\\'), s + 5);
  EXPECT_EQ(StrChr(s, '\xE9'), s + 1);
  EXPECT_EQ(StrRChr(s, '\xE9'), s + 6);
  EXPECT_EQ(StrChr(s, 'z'), nullptr);
  EXPECT_EQ(StrChr(s, '\0'), nullptr) << "the terminator is never found";
  // StrPBrk gives the first position holding any member of the set: '\\' at 3 comes before 'c' at
  // 4.
  EXPECT_EQ(StrPBrk(s, "c\\"), s + 3);
  EXPECT_EQ(StrPBrk(s, "xyz"), nullptr);

  const char16_t w[] = u"a\u00E9b\\c\\\u20AC";
  EXPECT_EQ(WStrChr(w, u'\\'), w + 3);
  EXPECT_EQ(WStrRChr(w, u'\\'), w + 5);
  EXPECT_EQ(WStrRChr(w, u'\u20AC'), w + 6);
  EXPECT_EQ(WStrPBrk(w, u"\u20ACc"), w + 4);
  EXPECT_EQ(WStrLen(w), 7u);
}

TEST(Strings, EqualityIsNotAnOrder) {
  EXPECT_TRUE(StrEqual("abc", "abc"));
  EXPECT_FALSE(StrEqual("abc", "abd"));
  EXPECT_FALSE(StrEqual("abd", "abc"));
  EXPECT_FALSE(StrEqual("ab", "abc"));
  EXPECT_TRUE(StrEqualN("abcX", "abcY", 3));
  EXPECT_FALSE(StrEqualN("abcX", "abcY", 4));
  EXPECT_TRUE(StrEqualN("ab", "ab", 100)) << "stops after a common terminator";
  // Within 3, the terminator of "ab" differs from 'c'.
  EXPECT_FALSE(StrEqualN("ab", "abc", 3));
  EXPECT_TRUE(WStrEqual(u"ab", u"ab"));
  EXPECT_FALSE(WStrEqual(u"ab", u"aB"));
}

TEST(Strings, ParseDecimalReadsLeadingDigitsOnly) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  const Case cases[] = {
      {"12ab", 12}, {"ab", 0}, {"-5", 0}, {" 7", 0}, {"", 0}, {"007", 7},
      {"4294967295", 4294967295u}, {"4294967296", 0}, {"4294967297x", 1},
  };
  // Only leading digits count, with no sign or space, and the value wraps modulo 2^32: 4294967296
  // gives 0 and 4294967297 gives 1.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    // Each ASCII byte becomes one unit, so both parsers see the same digits.
    std::u16string wide(c.text, c.text + strlen(c.text));
    EXPECT_EQ(ParseDecimalW(wide.c_str()), c.value) << c.text;
  }
  EXPECT_EQ(ParseDecimalW(u"\uFF11"), 0u) << "only units 0x30 to 0x39 are digits";
  EXPECT_TRUE(IsDigitChar('0'));
  EXPECT_TRUE(IsDigitChar('9'));
  EXPECT_FALSE(IsDigitChar('a'));
  EXPECT_FALSE(IsDigitChar('/'));
}

TEST(Strings, PlainAsciiIsPrintableOrDel) {
  // Only 0x20 through 0x7F pass: tab and 0x1F fail, 0x80 and above fail, and an empty string
  // passes.
  EXPECT_TRUE(IsPlainAscii(""));
  EXPECT_TRUE(IsPlainAscii("~"));
  EXPECT_TRUE(IsPlainAscii("\x7F"));
  EXPECT_TRUE(IsPlainAscii("setup.exe /S"));
  EXPECT_FALSE(IsPlainAscii("a\tb"));
  EXPECT_FALSE(IsPlainAscii("\x80"));
  EXPECT_FALSE(IsPlainAscii("caf\xE9"));
  EXPECT_TRUE(IsPlainAsciiW(u"~\u007F"));
  EXPECT_FALSE(IsPlainAsciiW(u"\u0080"));
  EXPECT_FALSE(IsPlainAsciiW(u"\u0100"));
  EXPECT_FALSE(IsPlainAsciiW(u"\x1F"));
}

TEST(Strings, AbsentWideString) {
  EXPECT_TRUE(WStrAbsent(nullptr));
  EXPECT_TRUE(WStrAbsent(u""));
  EXPECT_FALSE(WStrAbsent(u"a"));
  // A null string is replaced by an empty one; any other pointer comes back as it was.
  EXPECT_EQ(WStrOrEmpty(nullptr)[0], 0);
  const char16_t* s = u"x";
  EXPECT_EQ(WStrOrEmpty(s), s);
}
