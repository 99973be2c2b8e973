// The system's code pages, as they are under an English Windows: ANSI 1252,
// OEM 437.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/charset.h"

TEST(CharsetWin32, WesternCodePages) {
  // The expected bytes hold only for these two code pages, so other systems skip instead of
  // failing.
  if (GetACP() != 1252 || GetOEMCP() != 437) GTEST_SKIP() << "needs ANSI 1252 and OEM 437";
  char16_t wide[16];
  ASSERT_TRUE(NarrowToWide("caf\xE9", wide, 16));
  EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
  char narrow[16];
  // Unlike UTF-8, the ANSI page can lack characters; each becomes '?' and the call still succeeds.
  ASSERT_TRUE(WideToNarrow(u"\u041F\u0440\u0438", narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "???") << "characters the code page lacks";

  char buf[16] = "caf\xE9";
  EXPECT_TRUE(AnsiToOem(buf, buf, sizeof buf));
  EXPECT_STREQ(buf, "caf\x82");
  EXPECT_TRUE(OemToAnsi(buf, buf, sizeof buf));
  EXPECT_STREQ(buf, "caf\xE9");
}
