/*
 * Checks the installer's helpers: the end-step message id for each exit code, progress
 * percentages, assembly of the default text, the parameter line for an elevated copy, and the
 * probe file name. FormatElevationParameters is checked by feeding its output back through
 * ParseCommandLine, which is how the elevated copy reads its settings.
 */
#include "sfx/install_flow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sfx/command_line.h"

namespace {

TEST(InstallFlowTest, EndStepMessageByExitCode) {
  // CreateError and CrcError each get their own message. Other codes, including Warning and
  // WriteError, share 127.
  EXPECT_EQ(EndStepMessage(ExitCode::CreateError), 131u);
  EXPECT_EQ(EndStepMessage(ExitCode::CrcError), 132u);
  EXPECT_EQ(EndStepMessage(ExitCode::Warning), 127u);
  EXPECT_EQ(EndStepMessage(ExitCode::WriteError), 127u);
}

// A zero total gives 0 instead of dividing by zero, and a done count above the total is held at
// 100. Results round down, so 1 of 3 gives 33.
TEST(InstallFlowTest, PercentOfEmptyOverfullAndOrdinaryTotals) {
  EXPECT_EQ(Percent(5, 0), 0u);
  EXPECT_EQ(Percent(7, 5), 100u);
  EXPECT_EQ(Percent(1, 3), 33u);
  EXPECT_EQ(Percent(3000000000ull, 6000000000ull), 50u);
  EXPECT_EQ(Percent(UINT64_MAX, UINT64_MAX), 100u);  // no overflow at the top
}

TEST(InstallFlowTest, DefaultTextIsTheSixPartsEachAfterABlank) {
  char text[2048];
  BuildDefaultText(text, sizeof text);
  // The text begins with a blank before its first part and ends with a period. A 10-character
  // buffer fits no whole part, so it stays empty.
  EXPECT_EQ(std::string(text).rfind(" This installer copies", 0), 0u) << text;
  EXPECT_NE(std::string(text).find("contains into"), std::string::npos);
  EXPECT_EQ(std::string(text).back(), '.');
  char small[10];
  BuildDefaultText(small, sizeof small);
  EXPECT_STREQ(small, "");  // parts never cut in the middle
}

TEST(InstallFlowTest, ElevationCarriesOnlyACommandLinePassword) {
  SfxSettings settings;
  ParseCommandLine("a.exe -pfromcmd \"-sp/q\"", settings);
  char out[4096];
  // The line always starts with -el -s2 and quotes the destination. -mt appears only for a nonzero
  // thread count.
  ASSERT_TRUE(FormatElevationParameters(out, sizeof out, "C:\\Program Files\\App", settings));
  EXPECT_STREQ(out, "-el -s2 \"-dC:\\Program Files\\App\" \"-pfromcmd\" \"-sp/q\"");

  SfxSettings typed;
  StrCopyZ(typed.password, "typed secret", sizeof typed.password);
  ASSERT_TRUE(FormatElevationParameters(out, sizeof out, "D:\\X", typed));
  // A typed password is not from the command line, so only an empty "-p" is sent.
  EXPECT_STREQ(out, "-el -s2 \"-dD:\\X\" \"-p\" \"-sp\"");

  SfxSettings oneThread;
  oneThread.decodeThreads = 1;
  ASSERT_TRUE(FormatElevationParameters(out, sizeof out, "D:\\X", oneThread));
  EXPECT_STREQ(out, "-el -s2 \"-dD:\\X\" \"-p\" \"-sp\" -mt1");
}

TEST(InstallFlowTest, ElevationValuesCannotCloseTheirQuotes) {
  SfxSettings settings;
  StrCopyZ(settings.setupParameters, "x\" -dC:\\Windows \"", sizeof settings.setupParameters);
  char out[4096];
  // Quote characters are removed from the destination and the setup parameters, so each value
  // stays inside its own quotes.
  ASSERT_TRUE(FormatElevationParameters(out, sizeof out, "C:\\A\"B", settings));
  EXPECT_STREQ(out, "-el -s2 \"-dC:\\AB\" \"-p\" \"-spx -dC:\\Windows \"");
  // What the elevated copy reads back is still one value per switch.
  SfxSettings reparsed;
  ParseCommandLine((std::string("a.exe ") + out).c_str(), reparsed);
  EXPECT_STREQ(reparsed.destinationOverride, "C:\\AB");
  EXPECT_STREQ(reparsed.setupParameters, "x -dC:\\Windows ");
  EXPECT_TRUE(reparsed.elevated);
  EXPECT_EQ(reparsed.silentMode, 2);
}

TEST(InstallFlowTest, ElevationRefusesWhatDoesNotFit) {
  SfxSettings settings;
  char out[16];
  // A line that does not fit makes the call return false instead of producing a cut-off line.
  EXPECT_FALSE(FormatElevationParameters(out, sizeof out, "C:\\Program Files", settings));
}

TEST(InstallFlowTest, ProbeFileNameCarriesTheTick) {
  char name[64];
  // 4000000000 is above the signed 32-bit maximum, so the name shows that the tick is printed as
  // an unsigned decimal.
  FormatProbeFileName(name, 4000000000u);
  EXPECT_STREQ(name, "__tmp_moq_sfx_access_check_4000000000");
}

}  // namespace
