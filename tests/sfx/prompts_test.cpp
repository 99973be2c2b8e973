/*
 * Tests AnswerPassword and AnswerReplace against ScriptedPrompts, a PromptDialogs whose dialogs
 * answer from queues and log every question they are shown. A typed password, Yes to All and No to
 * All are remembered in process-wide state (Settings(), Interaction()) between calls. Each test
 * therefore resets the settings and wipes passwords before and after it runs. After a cancelled
 * prompt, ScriptedHooks shows whether later file work is refused.
 */
#include "sfx/prompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "report/hooks.h"
#include "support/strings.h"
#include "testlib/scripted_hooks.h"

namespace {

// Answers the dialogs from queues and records what was asked.
class ScriptedPrompts : public PromptDialogs {
public:
  std::deque<std::string> passwords;  // "" is Cancel
  std::deque<ReplaceButton> replaceAnswers;
  std::deque<std::string> renames;  // "" is Cancel
  std::vector<std::string> asked;

  // An empty or exhausted queue acts as Cancel: the dialog returns false and leaves `out`
  // untouched. Otherwise the answer is copied, bounded by PasswordBufferSize.
  bool RunPasswordDialog(PasswordFor whose, const char* fileName, char* out) override {
    asked.push_back((whose == PasswordFor::ArchiveHeaders ? "headers password: " : "entry password: ") +
                    std::string(fileName));
    const std::string answer = passwords.empty() ? "" : passwords.front();
    if (!passwords.empty()) passwords.pop_front();
    if (answer.empty()) return false;
    StrCopyZ(out, answer.c_str(), PasswordBufferSize);
    return true;
  }
  // The two numbers are ignored. With no queued answer the dialog reports NotShown, which
  // AnswerReplace turns into ReplaceDecision::NotAsked.
  ReplaceButton RunReplaceDialog(const char* path, uint32_t, uint32_t) override {
    asked.push_back(std::string("replace: ") + path);
    const ReplaceButton answer = replaceAnswers.empty() ? ReplaceButton::NotShown : replaceAnswers.front();
    if (!replaceAnswers.empty()) replaceAnswers.pop_front();
    return answer;
  }
  // The new name is written back into the caller's path buffer, bounded at 1024 bytes to match the
  // 1024-byte path arrays the tests pass.
  bool RunRenameDialog(char* path) override {
    asked.push_back(std::string("rename: ") + path);
    const std::string answer = renames.empty() ? "" : renames.front();
    if (!renames.empty()) renames.pop_front();
    if (answer.empty()) return false;
    StrCopyZ(path, answer.c_str(), 1024);
    return true;
  }
  // Always declines.
  bool RunNextVolumeDialog(char*) override { return false; }
};

class PromptsTest : public ::testing::Test {
protected:
  // Settings and passwords are shared across the process, so both are cleared on entry and again
  // on exit. This keeps one test's remembered answers out of the next.
  void SetUp() override {
    ResetSettings();
    WipePasswords();
  }
  void TearDown() override {
    ResetSettings();
    WipePasswords();
  }
  ScriptedHooks hooks;  // fresh interaction fields
  ScriptedPrompts dialogs;
};

// A password already set in Settings() is returned as it is; the dialog log stays empty.
TEST_F(PromptsTest, CommandLinePasswordIsNeverAskedFor) {
  StrCopyZ(Settings().password, "given", sizeof Settings().password);
  char out[128];
  EXPECT_TRUE(AnswerPassword(dialogs, PasswordFor::Entry, "a.txt", out, sizeof out));
  EXPECT_STREQ(out, "given");
  EXPECT_TRUE(dialogs.asked.empty());
}

// An empty -p leads to one question. The typed answer is stored in Settings().password and the
// command-line flag is cleared, so the second call, for an entry, reuses it without asking.
TEST_F(PromptsTest, TypedPasswordIsAskedOnceAndNotForTheElevatedCopy) {
  Settings().passwordFromCommandLine = true;  // an empty -p
  dialogs.passwords = {"typed"};
  char out[128];
  EXPECT_TRUE(AnswerPassword(dialogs, PasswordFor::ArchiveHeaders, "setup.exe", out, sizeof out));
  EXPECT_TRUE(AnswerPassword(dialogs, PasswordFor::Entry, "b.txt", out, sizeof out));
  EXPECT_STREQ(out, "typed");
  EXPECT_EQ(dialogs.asked, std::vector<std::string>{"headers password: setup.exe"});
  EXPECT_STREQ(Settings().password, "typed");
  EXPECT_FALSE(Settings().passwordFromCommandLine);
  WipePasswords();
  EXPECT_STREQ(Settings().password, "");
}

// No queued password means Cancel. The output is emptied, the shared cancel state becomes
// Cancelled, and the hooks then refuse to start the next file.
TEST_F(PromptsTest, CancelledPasswordEmptiesTheAnswerAndCancels) {
  char out[128] = "old";
  EXPECT_FALSE(AnswerPassword(dialogs, PasswordFor::Entry, "a.txt", out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
  EXPECT_FALSE(hooks.ReportFileStart("next", false));
}

// No applies once, and the next file is asked about again. YesToAll is remembered, so the third
// call replaces without a dialog, for two dialogs in all.
TEST_F(PromptsTest, ReplaceAnswersAndTheOnesThatAreRemembered) {
  char path[1024] = "dest/file.txt";
  dialogs.replaceAnswers = {ReplaceButton::No, ReplaceButton::YesToAll};
  EXPECT_EQ(AnswerReplace(dialogs, path, 10, 0), ReplaceDecision::Keep);
  EXPECT_EQ(AnswerReplace(dialogs, path, 10, 0), ReplaceDecision::Replace);
  // Yes to All: not asked again
  EXPECT_EQ(AnswerReplace(dialogs, path, 10, 0), ReplaceDecision::Replace);
  EXPECT_EQ(dialogs.asked.size(), 2u);

  // After a reset, NoToAll likewise keeps every later file after a single dialog, which brings the
  // total to three.
  ResetSettings();
  dialogs.replaceAnswers = {ReplaceButton::NoToAll};
  EXPECT_EQ(AnswerReplace(dialogs, path, 10, 0), ReplaceDecision::Keep);
  EXPECT_EQ(AnswerReplace(dialogs, path, 10, 0), ReplaceDecision::Keep);
  EXPECT_EQ(dialogs.asked.size(), 3u);
}

// The first rename dialog is cancelled (empty queued name), so the replace question comes back.
// The second Rename supplies "dest/other.txt", which rewrites the path; four dialogs in all.
TEST_F(PromptsTest, CancelledRenameAsksTheReplaceQuestionAgain) {
  char path[1024] = "dest/file.txt";
  dialogs.replaceAnswers = {ReplaceButton::Rename, ReplaceButton::Rename};
  dialogs.renames = {"", "dest/other.txt"};
  EXPECT_EQ(AnswerReplace(dialogs, path, 10, 0), ReplaceDecision::Rename);
  EXPECT_STREQ(path, "dest/other.txt");
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"replace: dest/file.txt", "rename: dest/file.txt",
                                                      "replace: dest/file.txt", "rename: dest/file.txt"}));
}

// A dialog that could not be shown gives NotAsked and leaves the run going. The Cancel button sets
// the shared cancel state to Cancelled.
TEST_F(PromptsTest, CancelAndUnshownDialog) {
  char path[1024] = "f";
  // The dialog could not be shown.
  EXPECT_EQ(AnswerReplace(dialogs, path, 1, 0), ReplaceDecision::NotAsked);
  EXPECT_EQ(Interaction().cancelState, CancelState::Running);
  dialogs.replaceAnswers = {ReplaceButton::Cancel};
  EXPECT_EQ(AnswerReplace(dialogs, path, 1, 0), ReplaceDecision::Cancel);
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
}

}  // namespace
