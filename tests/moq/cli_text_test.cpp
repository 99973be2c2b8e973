// What moq prints of archive text: control characters escaped.
#include "moq/cli_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShowableText, ControlCharactersAreEscaped) {
  EXPECT_EQ(Showable("\x1b[2Jforged\rrow\a\x7F\tx"), "\\x1b[2Jforged\\x0drow\\x07\\x7f\\x09x");
  // C1 controls in UTF-8; other characters beyond ASCII stay; a lone 0xC2 at the end stays too.
  EXPECT_EQ(Showable("a\xC2\x9B" "1m \xC3\xA9\xC2"), "a\\u009b1m \xC3\xA9\xC2");
}

// What reorders or controls a terminal without being a C0 control: C1 bytes
// outside UTF-8 and the bidirectional overrides and isolates. Text in a
// legacy code page and other characters beyond ASCII stay as they are.
TEST(ShowableText, C1BytesAndBidirectionalControlsAreEscaped) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"a\x9B" "2J", "a\\x9b2J"},
      {"\x80\x9F\xA0\xE9", "\\x80\\x9f\xA0\xE9"},
      {"\xC3\x9B", "\xC3\x9B"},  // U+00DB: the 0x9B is part of a character
      {"report\xE2\x80\xAEtxt.exe", "report\\u202etxt.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202a\\u202b\\u202c\\u202d"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x82\xAC", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x82\xAC"},  // neighbours stay
  };
  for (const Case& c : cases) EXPECT_EQ(Showable(c.text), c.shown) << c.shown;
  EXPECT_EQ(ShowableLines("one\n\xE2\x80\xAEtwo\x9B"), "one\n\\u202etwo\\x9b");
}

TEST(ShowableText, LinesKeepTheirBreaksAndTabs) {
  EXPECT_EQ(ShowableLines("line one\r\nline\ttwo\n"), "line one\nline\ttwo\n");
  EXPECT_EQ(ShowableLines("\x1b[2Jforged\rrow\a\n\xC2\x9B"), "\\x1b[2Jforged\\x0drow\\x07\n\\u009b");
  EXPECT_EQ(ShowableLines(std::string("nul\0byte\r", 9)), "nul\\x00byte\\x0d");
}
