/*
 * Checks TerminalHooks against a scripted console: the replace, password, next-volume and retry
 * questions, and the progress and log lines. It also covers the quiet and testing modes and
 * interrupts. The global Interaction().cancelState is shared by all hooks, so the fixture sets it
 * to Running before and after each test.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "fs/folders.h"
#include "moq/cli_names.h"
#include "moq/cli_terminal_hooks.h"
#include "report/hooks.h"
#include "testlib/temp_dir.h"

namespace {

// Answers are queued in typed. Every ReadLine records its echo flag, even when the queue is empty
// and it returns false as at end of input. TakeInterrupt reports a pending interrupt once and
// clears it.
class FakeConsole : public ConsoleIo {
public:
  void Write(bool toError, const std::string& text) override { (toError ? err : out) += text; }
  bool CanAsk() override { return terminal; }
  bool ReadLine(std::string& line, bool echo) override {
    echoes.push_back(echo);
    if (typed.empty()) return false;
    line = typed.front();
    typed.pop_front();
    return true;
  }
  unsigned Width() override { return 60; }
  uint64_t NowMilliseconds() override { return now; }
  bool TakeInterrupt() override {
    bool was = interrupt;
    interrupt = false;
    return was;
  }

  std::string out, err;
  bool terminal = true;
  std::deque<std::string> typed;
  std::deque<bool> echoes;
  uint64_t now = 1000;
  bool interrupt = false;
};

struct TerminalHooksTest : ::testing::Test {
  void SetUp() override { Interaction().cancelState = CancelState::Running; }
  void TearDown() override { Interaction().cancelState = CancelState::Running; }

  // The path goes into a zeroed HookPathSize buffer, copying at most size - 1 bytes so it stays
  // terminated. The buffer is read back because a rename answer rewrites it.
  ReplaceDecision Replace(TerminalHooks& hooks, std::string& path) {
    char buffer[HookPathSize] = {};
    path.copy(buffer, sizeof buffer - 1);
    const ReplaceDecision decision = hooks.AskReplace(buffer, 10, 0);
    path = buffer;
    return decision;
  }
  FakeConsole console;
};

TEST_F(TerminalHooksTest, ReplaceQuestionOnATerminal) {
  TerminalHooks hooks(TerminalSettings{}, console);
  std::string path = "a.txt";
  // "what" is no answer, so the question is asked again; the two recorded reads show it.
  console.typed = {"what", "n"};
  EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Keep);
  EXPECT_EQ(console.echoes.size(), 2u);  // asked again after a bad answer
  // An empty new name does not end the question; the second "r" with "b.txt" does.
  console.typed = {"r", "", "r", "b.txt"};
  EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Rename);
  EXPECT_EQ(path, "b.txt");
  console.typed = {"a"};
  EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Replace);
  console.typed.clear();
  console.echoes.clear();
  // After "a", later files are replaced without reading anything.
  EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Replace);  // "all" is remembered
  EXPECT_TRUE(console.echoes.empty());
  EXPECT_NE(console.err.find("a.txt already exists. Replace it?"), std::string::npos);
}

TEST_F(TerminalHooksTest, ReplaceNeverCancelAndNoTerminal) {
  {
    TerminalHooks hooks(TerminalSettings{}, console);
    std::string path = "a.txt";
    console.typed = {"v"};
    EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Keep);
    EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Keep);
    EXPECT_TRUE(console.typed.empty());
  }
  {
    TerminalSettings settings;
    TerminalHooks hooks(settings, console);
    std::string path = "a.txt";
    // "c" cancels both the answer and the run through the shared state.
    console.typed = {"c"};
    EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Cancel);
    EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
  }
  // The state is reset so the run without a terminal starts out Running.
  Interaction().cancelState = CancelState::Running;
  console.terminal = false;
  console.err.clear();
  TerminalHooks hooks(TerminalSettings{}, console);
  std::string path = "a.txt";
  // Without a terminal the answer is Keep and nothing is written to the error stream.
  EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Keep);
  EXPECT_TRUE(console.err.empty());  // nothing asked, nothing waited for
}

// The answer alone changes nothing on disk: should the new file never take
// the old one's place, the old one stays read-only.
TEST_F(TerminalHooksTest, ReplaceAllSwitchLeavesTheReadOnlyAttribute) {
  TempDir dir;
  dir.Write("ro.txt", "x");
  const std::string file = dir.Path("ro.txt");
  ASSERT_TRUE(SetAttributes(file.c_str(), ReadOnlyAttribute));
  TerminalSettings settings;
  settings.replace = ReplaceMode::All;
  console.terminal = false;
  TerminalHooks hooks(settings, console);
  std::string path = file;
  // The All setting answers Replace without asking, yet the read-only attribute is still set.
  EXPECT_EQ(Replace(hooks, path), ReplaceDecision::Replace);
  EXPECT_NE(GetAttributes(file.c_str()) & ReadOnlyAttribute, 0u);
  // Hooks built from the changed settings answer Keep.
  settings.replace = ReplaceMode::Never;
  TerminalHooks never(settings, console);
  EXPECT_EQ(Replace(never, path), ReplaceDecision::Keep);
}

// The answer goes into the caller's buffer (the run keeps it there and does
// not ask again); the hooks keep no copy of their own.
TEST_F(TerminalHooksTest, PasswordAskedWithoutEchoIntoTheCallersBuffer) {
  TerminalHooks hooks(TerminalSettings{}, console);
  char out[128];
  console.typed = {"secret", "second"};
  // The password is read with echo off, straight into out.
  ASSERT_TRUE(hooks.AskPassword(PasswordFor::Entry, "a.txt", out, sizeof out));
  EXPECT_STREQ(out, "secret");
  EXPECT_FALSE(console.echoes.front());
  // A buffer of 4 holds three characters and the terminator.
  ASSERT_TRUE(hooks.AskPassword(PasswordFor::Entry, "b.txt", out, 4));  // cut to the buffer
  EXPECT_STREQ(out, "sec");
  EXPECT_EQ(console.echoes.size(), 2u);
}

// Nobody cancelled: the run is to say that a password is needed.
TEST_F(TerminalHooksTest, PasswordWithoutTerminalIsNoAnswerButNoCancel) {
  console.terminal = false;
  TerminalHooks hooks(TerminalSettings{}, console);
  char out[128] = "junk";
  // The answer is false and out is emptied, but the run is not cancelled.
  EXPECT_FALSE(hooks.AskPassword(PasswordFor::Entry, "a.txt", out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Interaction().cancelState, CancelState::Running);
}

TEST_F(TerminalHooksTest, NextVolumeAndRetry) {
  TerminalHooks hooks(TerminalSettings{}, console);
  char path[HookPathSize] = "set.part2.moq";
  // An empty answer keeps the proposed path, a typed path replaces it, and "-" declines.
  console.typed = {""};
  EXPECT_TRUE(hooks.AskNextVolume(path));
  EXPECT_STREQ(path, "set.part2.moq");
  console.typed = {"/mnt/set.part2.moq"};
  EXPECT_TRUE(hooks.AskNextVolume(path));
  EXPECT_STREQ(path, "/mnt/set.part2.moq");
  console.typed = {"-"};
  EXPECT_FALSE(hooks.AskNextVolume(path));
  // "x" is asked again and "r" retries, while "c" gives up. Without a terminal, retry and next
  // volume both answer false.
  console.typed = {"x", "r"};
  EXPECT_TRUE(hooks.AskRetry("Write error", "Error"));
  console.typed = {"c"};
  EXPECT_FALSE(hooks.AskRetry("Write error", "Error"));
  console.terminal = false;
  EXPECT_FALSE(hooks.AskRetry("Write error", "Error"));
  EXPECT_FALSE(hooks.AskNextVolume(path));
}

TEST_F(TerminalHooksTest, LinesBarAndQuiet) {
  TerminalSettings settings;
  settings.progressBar = true;
  TerminalHooks hooks(settings, console);
  EXPECT_TRUE(hooks.ReportFileStart("dir\\a.txt", false));
  const std::string shown = DisplayedEntryName("dir\\a.txt");
  // "Extracting " is 11 bytes, the shown name 9 and "\n\r" 2, so the first 22 bytes hold the line
  // before the bar.
  EXPECT_EQ(console.out.substr(0, 22), "Extracting " + shown + "\n\r");
  EXPECT_NE(console.out.find(shown, 22), std::string::npos);  // the bar names it too
  console.out.clear();
  // The clock starts at 1000 and the bar was drawn at the file start. An update 50 ms later is
  // skipped, and one at 150 ms redraws 500 of 1000 as 50%.
  console.now += 50;
  hooks.UpdateProgress(1000, 500, 100, 50);
  EXPECT_TRUE(console.out.empty());  // too soon to redraw
  console.now += 100;
  hooks.UpdateProgress(1000, 500, 100, 50);
  EXPECT_NE(console.out.find(" 50% ["), std::string::npos);
  console.out.clear();
  // An error line goes to the error stream, but first a "\r" on output clears the bar.
  hooks.AppendLogLine(true, "CRC failed in a.txt");
  EXPECT_EQ(console.err, "CRC failed in a.txt\n");
  EXPECT_EQ(console.out.substr(0, 1), "\r");  // the bar was wiped first
  // The skip flag prints "Skipping" in place of "Extracting".
  hooks.ReportFileStart("b.txt", true);
  EXPECT_NE(console.out.find("Skipping b.txt\n"), std::string::npos);

  console.out.clear();
  console.err.clear();
  // Quiet hides file lines, progress and plain log lines but still prints errors.
  settings.quiet = true;
  TerminalHooks quiet(settings, console);
  quiet.ReportFileStart("a.txt", false);
  quiet.AppendLogLine(false, "Extracting from x");
  quiet.UpdateProgress(10, 5, 1, 1);
  quiet.AppendLogLine(true, "Cannot open x");
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(console.err, "Cannot open x\n");

  settings.quiet = false;
  settings.progressBar = false;
  // The testing setting prints "Testing" for each file start.
  settings.testing = true;
  TerminalHooks testing(settings, console);
  testing.ReportFileStart("a.txt", false);
  EXPECT_EQ(console.out, "Testing a.txt\n");
}

TEST_F(TerminalHooksTest, InterruptBecomesCancel) {
  TerminalHooks hooks(TerminalSettings{}, console);
  EXPECT_TRUE(hooks.ReportFileStart("a", false));
  // A pending interrupt makes the next file start return false and cancels the run.
  console.interrupt = true;
  EXPECT_FALSE(hooks.ReportFileStart("b", false));
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
}

}  // namespace

// Names from an archive reach the terminal with their control characters
// escaped: a stored name cannot move the cursor, erase a line or fake one.
TEST_F(TerminalHooksTest, ControlCharactersInNamesAreShownEscaped) {
  TerminalHooks hooks(TerminalSettings{}, console);
  hooks.ReportFileStart("a\x1b[2Kb\rc\x07.txt", false);
  hooks.AppendLogLine(true, "CRC failed in x\ny \xc2\x9b" "31m");
  std::string path = "evil\x1b]0;title\x07";
  console.typed = {"n"};
  Replace(hooks, path);
  EXPECT_NE(console.out.find("a\\x1b[2Kb\\x0dc\\x07.txt\n"), std::string::npos);
  EXPECT_NE(console.err.find("CRC failed in x\\x0ay \\u009b31m\n"), std::string::npos);
  EXPECT_NE(console.err.find("evil\\x1b]0;title\\x07 already exists"), std::string::npos);
  // No raw ESC or BEL reaches either stream.
  for (const std::string* text : {&console.out, &console.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos);
    EXPECT_EQ(text->find('\x07'), std::string::npos);
  }
}
