/*
 * Checks the message text loader, the message table, the built-in front end, the scripted test
 * hooks and plain log lines. LoadText returns pointers into a set of rotating buffers, so a
 * pointer it returns stays valid only until later calls wrap round to its buffer. ScriptedHooks
 * can override texts and records each prompt and log line as a string that the tests compare. A
 * cancel at a prompt is stored in the shared Interaction().cancelState and read by later calls, so
 * a test that changes it resets it.
 */
#include "report/hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/messages.h"
#include "testlib/scripted_hooks.h"

namespace {

TEST(LoadTextTest, ServesTheTableAndEmptyForUnknownIds) {
  EXPECT_STREQ(LoadText(MsgWriteError), "Write error in the file %s. Probably the disk is full");
  EXPECT_STREQ(LoadText(MsgFileHeaderCorrupt), "The file \"%s\" header is corrupt");
  // MsgSeekError is a known id with no table entry: every table text is non-empty, as the table
  // test checks. It therefore loads as an empty string, just like an unknown id.
  EXPECT_STREQ(LoadText(MsgSeekError), "");
  EXPECT_STREQ(LoadText(999999), "");
}

// Seven more calls use the remaining buffers. The first pointer keeps its text until the ninth
// call lands on the same buffer and overwrites it.
TEST(LoadTextTest, NinthCallReusesTheFirstBuffer) {
  const char* first = LoadText(MsgCannotOpen);
  const char* results[7];
  for (const char*& result : results) result = LoadText(MsgCannotCreate);
  EXPECT_STREQ(first, "Cannot open %s");
  LoadText(MsgCloseError);  // the ninth call takes the first one's buffer
  EXPECT_STREQ(first, "File close error");
}

TEST(LoadTextTest, CutsLongTextsAt255Characters) {
  ScriptedHooks hooks;
  // The override replaces the table text, and the loader copies at most 255 characters of it. A
  // 400-character text therefore comes back as its first 255 characters.
  hooks.textOverrides = {{MsgError, std::string(400, 'x')}};
  EXPECT_EQ(std::string(LoadText(MsgError)), std::string(255, 'x'));
}

// Ids must rise strictly from entry to entry with no duplicates. Each text must be non-empty and
// at most MaxLoadedText long, so no table text is ever cut when it is loaded.
TEST(MessageTableTest, IdsAscendOnceAndTextsFit) {
  for (uint32_t i = 0; i < MessageTableSize; i++) {
    if (i > 0) {
      EXPECT_LT(MessageTable[i - 1].id, MessageTable[i].id);
    }
    EXPECT_GT(strlen(MessageTable[i].text), 0u);
    EXPECT_LE(strlen(MessageTable[i].text), MaxLoadedText);
  }
}

TEST(HooksTest, BuiltInFrontEndAsksNothing) {
  // A null hooks pointer selects the built-in front end. Interaction is reset first so that a
  // cancel left over from an earlier test cannot change the answers.
  SetHooks(nullptr);
  Interaction() = InteractionFields();
  EXPECT_TRUE(Hooks().ReportFileStart("a", false));
  char path[HookPathSize] = "p";
  EXPECT_EQ(Hooks().AskReplace(path, 1, 2), ReplaceDecision::NotAsked);
  EXPECT_FALSE(Hooks().AskNextVolume(path));
  EXPECT_FALSE(Hooks().AskRetry("t", "e"));
  char password[128] = "old";
  // Refusing a password also empties the caller's buffer and marks the run cancelled. Because of
  // that, the second ReportFileStart call returns false.
  EXPECT_FALSE(Hooks().AskPassword(PasswordFor::Entry, "a", password, sizeof password));
  EXPECT_STREQ(password, "");
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
  EXPECT_FALSE(Hooks().ReportFileStart("a", false));
  // The cancel is cleared again so that later tests start in the running state.
  Interaction() = InteractionFields();
}

TEST(HooksTest, CancelAtThePasswordStopsTheNextEntry) {
  ScriptedHooks hooks;
  char password[128];
  EXPECT_FALSE(hooks.AskPassword(PasswordFor::Entry, "secret.txt", password, sizeof password));
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
  // The start line is still logged after a cancel; only the return value tells the caller to stop.
  EXPECT_FALSE(hooks.ReportFileStart("next.txt", false));
  EXPECT_EQ(hooks.log.back(), "file: Extracting next.txt");
}

TEST(HooksTest, ScriptedPasswordIsGivenOnceThenRepeated) {
  ScriptedHooks hooks;
  hooks.passwords = {"pw"};
  char password[128];
  EXPECT_TRUE(hooks.AskPassword(PasswordFor::Entry, "a", password, sizeof password));
  EXPECT_TRUE(hooks.AskPassword(PasswordFor::Entry, "b", password, sizeof password));
  EXPECT_STREQ(password, "pw");
  // The one scripted password answers every later prompt. Only the first prompt is logged.
  EXPECT_EQ(hooks.log, std::vector<std::string>{"entry password: a"});
}

TEST(LogMessageTest, FormatsANormalLineCutAt1023) {
  ScriptedHooks hooks;
  LogMessage(LoadText(MsgExtractingFrom), "vol.part2.moq");
  LogMessage("%s", std::string(3000, 'y').c_str());
  ASSERT_EQ(hooks.log.size(), 2u);
  EXPECT_EQ(hooks.log[0], "log: Extracting from vol.part2.moq");
  // The formatted text is cut at 1023 characters before the hooks add "log: ", so 3000 'y' become
  // a 1028-character line.
  EXPECT_EQ(hooks.log[1].size(), strlen("log: ") + 1023);
}

}  // namespace
