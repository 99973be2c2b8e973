/*
 * ParseCommandLine fills SfxSettings from one command-line string. It skips the first token as the
 * program name and reads switches that start with - or / in either case. Values end at a blank or
 * tab unless quotes surround them, and a later switch overwrites an earlier one. The tests fix
 * each value's accepted range and how overlong input is cut.
 */
#include "sfx/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

SfxSettings Parse(const std::string& commandLine) {
  SfxSettings settings;
  ParseCommandLine(commandLine.c_str(), settings);
  return settings;
}

TEST(CommandLineTest, SwitchesInAnyCaseAndEitherIntroducer) {
  struct Case {
    const char* line;
    int32_t silentMode;
    bool fromCommandLine;
  };
  // Only -s, -s1 and -s2 count. -s3 and -sx are ignored entirely and leave silentFromCommandLine
  // false.
  const Case cases[] = {
      {"setup.exe", 0, false},
      {"setup.exe -s", 1, true},
      {"setup.exe /S1", 1, true},
      {"setup.exe -S2", 2, true},
      {"setup.exe /s2", 2, true},
      {"setup.exe -s -s2", 2, true},  // the later switch wins
      {"setup.exe -s2 -s", 1, true},
      {"setup.exe -s3", 0, false},    // not a switch of ours
      {"setup.exe -sx", 0, false},
      {"-s2 -s1", 1, true},           // the first token is the program
  };
  for (const Case& c : cases) {
    const SfxSettings settings = Parse(c.line);
    EXPECT_EQ(settings.silentMode, c.silentMode) << c.line;
    EXPECT_EQ(settings.silentFromCommandLine, c.fromCommandLine) << c.line;
  }
}

TEST(CommandLineTest, ValuesEndAtBlanksOutsideQuotes) {
  // Quotes may wrap the whole token or only the value, and they are removed. "-spa" is read as the
  // -sp switch with value "a", not as -s, and a tab separates tokens as a blank does.
  EXPECT_STREQ(Parse("a.exe -dC:\\Program Files\\App").destinationOverride, "C:\\Program");
  EXPECT_STREQ(Parse("a.exe \"-dC:\\Program Files\\App\"").destinationOverride, "C:\\Program Files\\App");
  EXPECT_STREQ(Parse("a.exe -d\"C:\\Program Files\\App\"").destinationOverride, "C:\\Program Files\\App");
  EXPECT_STREQ(Parse("a.exe -spa b").setupParameters, "a");
  EXPECT_STREQ(Parse("a.exe \"-sp/q /norestart\"").setupParameters, "/q /norestart");
  EXPECT_STREQ(Parse("a.exe\t-psecret\t").password, "secret");
}

// Only the whole token "-el" counts, so -elx and -e do not. In the last case, -el is the first
// token and is therefore taken as the program name.
TEST(CommandLineTest, ElevatedOnlyForExactlyEl) {
  EXPECT_TRUE(Parse("a.exe -el").elevated);
  EXPECT_TRUE(Parse("a.exe /EL").elevated);
  EXPECT_FALSE(Parse("a.exe -elx").elevated);
  EXPECT_FALSE(Parse("a.exe -e").elevated);
  EXPECT_FALSE(Parse("-el").elevated);
}

TEST(CommandLineTest, DecodeThreadsFromOneTo64) {
  // Only 1 to 64 is accepted. Out-of-range values, missing digits, trailing characters or a number
  // too large to hold leave the default of 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"a.exe", 0},       {"a.exe -mt1", 1},  {"a.exe /MT4", 4},   {"a.exe -mt64", 64},
      {"a.exe -mt65", 0}, {"a.exe -mt", 0},   {"a.exe -mt2x", 0},  {"a.exe -mt99999999999", 0},
  };
  for (const auto& [line, threads] : cases) EXPECT_EQ(Parse(line).decodeThreads, threads) << line;
}

// The password field holds 127 characters plus the terminator. passwordFromCommandLine decides
// whether the password is passed on to an elevated copy.
TEST(CommandLineTest, PasswordIsCutAt127AndRemembersWhereItCameFrom) {
  const SfxSettings settings = Parse("a.exe -p" + std::string(200, 'x'));
  EXPECT_EQ(std::string(settings.password), std::string(127, 'x'));
  EXPECT_TRUE(settings.passwordFromCommandLine);
  EXPECT_FALSE(Parse("a.exe").passwordFromCommandLine);
}

// The oversized token keeps MaxCommandToken - 2 characters of its value and drops the rest. The
// next switch is still parsed normally.
TEST(CommandLineTest, OverlongTokenIsCutAndTheRestDropped) {
  const SfxSettings settings = Parse("a.exe -d" + std::string(2000, 'y') + " -s2");
  EXPECT_EQ(std::string(settings.destinationOverride), std::string(MaxCommandToken - 2, 'y'));
  EXPECT_EQ(settings.silentMode, 2);
}

}  // namespace
