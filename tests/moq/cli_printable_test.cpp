// What moq prints of archive text: control characters escaped.
#include "moq/cli_printable.h"

#include <gtest/gtest.h>

TEST(PrintableText, ControlCharactersAreEscaped) {
  EXPECT_EQ(EscapeForTerminal("line one\r\nline\ttwo\n"), "line one\nline\ttwo\n");
  EXPECT_EQ(EscapeForTerminal("\x1B[2Jforged\rrow\a\x7F"), "\\x1B[2Jforged\\x0Drow\\x07\\x7F");
  // C1 controls in UTF-8; other characters beyond ASCII stay.
  EXPECT_EQ(EscapeForTerminal("a\xC2\x9B" "1m \xC3\xA9"), "a\\xC2\\x9B1m \xC3\xA9");
}
