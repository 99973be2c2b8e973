// What moq prints of archive text: control characters escaped.
#include "moq/cli_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShowableText, ControlCharactersAreEscaped) {
  EXPECT_EQ(Showable("\x1b[2Jforged\rrow\a\x7F\tx"), "\\x1b[2Jforged\\x0drow\\x07\\x7f\\x09x");
  // C1 controls in UTF-8; other characters beyond ASCII stay; a lone 0xC2 at the end stays too.
  EXPECT_EQ(Showable("a\xC2\x9B" "1m \xC3\xA9\xC2"), "a\\u009b1m \xC3\xA9\xC2");
}

TEST(ShowableText, LinesKeepTheirBreaksAndTabs) {
  EXPECT_EQ(ShowableLines("line one\r\nline\ttwo\n"), "line one\nline\ttwo\n");
  EXPECT_EQ(ShowableLines("\x1b[2Jforged\rrow\a\n\xC2\x9B"), "\\x1b[2Jforged\\x0drow\\x07\n\\u009b");
  EXPECT_EQ(ShowableLines(std::string("nul\0byte\r", 9)), "nul\\x00byte\\x0d");
}
