#include "report/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/file_handle.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/memory.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

ExitCode Code(int value) {
  return static_cast<ExitCode>(value);
}

TEST(RaiseTest, CombinesCodesByTheirRank) {
  struct Case {
    std::vector<int> raised;
    int expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{1}, 1},
      {{3, 1}, 3},        // a warning never hides a harder error
      {{9, 3}, 3},        // hard errors replace each other: the last one counts
      {{3, 9}, 9},
      {{3, 2}, 3},        // a fatal error does not replace a CRC error
      {{1, 2}, 2},
      {{1, 255}, 1},      // the first of warning and user break stays
      {{255, 1}, 255},
      {{255, 2}, 255},    // a fatal error only replaces success or a warning
      {{2, 1}, 2},
      {{5, 6, 8}, 8},
      {{8, 1, 2, 255}, 8},
  };
  for (const Case& c : cases) {
    ResetErrors();
    for (int code : c.raised) Raise(Code(code));
    std::string sequence;
    for (int code : c.raised) sequence += std::to_string(code) + " ";
    EXPECT_EQ(static_cast<int>(Errors().code), c.expected) << "after " << sequence;
  }
}

TEST(ResetErrorsTest, RestoresTheStartValues) {
  Errors().noRetryPrompt = true;
  Raise(ExitCode::CrcError);
  ResetErrors();
  EXPECT_EQ(Errors().code, ExitCode::Success);
  EXPECT_TRUE(Errors().exitOnBreak);
  EXPECT_FALSE(Errors().noRetryPrompt);
}

TEST(FatalExitTest, UserBreakBeforeAnyResetDoesNothing) {
  ScriptedHooks hooks;
  Errors() = ErrorState();
  FatalExit(ExitCode::UserBreak);
  EXPECT_EQ(Errors().code, ExitCode::Success);
  EXPECT_EQ(hooks.stops, 0);
}

TEST(ReportErrorTest, FormatsIntoAnErrorLineAndCounts) {
  ScriptedHooks hooks;
  ResetErrors();
  ReportOpenError("a.txt");
  ReportCreateError("b.txt");
  EXPECT_EQ(hooks.Errors(), (std::vector<std::string>{"Cannot open a.txt", "Cannot create b.txt"}));
  EXPECT_EQ(Interaction().errorCount, 2);
  // The reporters only tell; the exit code is the caller's decision.
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST(ReportErrorTest, SilentAfterCancelWhileTheCodeStillChanges) {
  ScriptedHooks hooks;
  ResetErrors();
  Interaction().cancelState = CancelState::Cancelled;
  ReportCreateError("b.txt");
  Raise(ExitCode::CreateError);
  EXPECT_TRUE(hooks.log.empty());
  EXPECT_EQ(Interaction().errorCount, 0);
  EXPECT_EQ(Errors().code, ExitCode::CreateError);
  // LogError is not silenced by a cancel.
  LogError("Wrong password for %s", "x");
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Wrong password for x"});
}

TEST(ReportErrorTest, EmptyTextsShowNothing) {
  ScriptedHooks hooks;
  ResetErrors();
  ReportError(LoadText(MsgNameChanged));
  ReportError(nullptr);
  LogError("");
  EXPECT_TRUE(hooks.log.empty());
  EXPECT_EQ(Interaction().errorCount, 0);
  // No format at all only counts.
  LogError(nullptr);
  EXPECT_TRUE(hooks.log.empty());
  EXPECT_EQ(Interaction().errorCount, 1);
}

TEST(ReportErrorTest, KeepsTheSystemErrorValue) {
  ScriptedHooks hooks;
  ResetErrors();
  SetLastSystemError(5);
  ReportOpenError("x");
  EXPECT_EQ(LastSystemError(), 5u);
}

TEST(ReportErrorTest, LongLinesAreCutNotOverrun) {
  ScriptedHooks hooks;
  ResetErrors();
  std::string name(5000, 'n');
  ReportOpenError(name.c_str());
  ASSERT_EQ(hooks.Errors().size(), 1u);
  EXPECT_EQ(hooks.Errors()[0].size(), 1023u);
  EXPECT_EQ(hooks.Errors()[0].substr(0, 12), "Cannot open ");
}

TEST(AskRetryWriteTest, AsksWithTheWriteErrorText) {
  ScriptedHooks hooks;
  ResetErrors();
  hooks.retryAnswers = {true, false};
  SetLastSystemError(112);
  EXPECT_TRUE(AskRetryWrite("out.bin"));
  EXPECT_EQ(LastSystemError(), 112u);
  EXPECT_FALSE(AskRetryWrite("out.bin"));
  ASSERT_EQ(hooks.log.size(), 2u);
  EXPECT_EQ(hooks.log[0], "retry: Error: Write error in the file out.bin. Probably the disk is full");
}

TEST(AskRetryWriteTest, NoPromptAnswersNoWithoutAsking) {
  ScriptedHooks hooks;
  ResetErrors();
  Errors().noRetryPrompt = true;
  hooks.retryAnswers = {true};
  EXPECT_FALSE(AskRetryWrite("out.bin"));
  EXPECT_TRUE(hooks.log.empty());
}

// The fatal paths end the process: each runs in a child process that must
// exit with the path's own code and show its message on the way.
void StartFatalChild(ScriptedHooks& hooks) {
  hooks.echo = true;
  ResetErrors();
}

TEST(FatalExitDeathTest, EachPathEndsWithItsOwnCodeAndMessage) {
  struct Case {
    const char* what;
    void (*path)();
    int code;
    const char* shown;  // a regular expression over what the hooks echo
  };
  const Case cases[] = {
      {"read error", [] { ReadErrorExit("data.moq"); }, 2, "error: Read error in the file data.moq\nstop"},
      // A code raised earlier does not combine with the fatal one.
      {"close error after a CRC error",
       [] {
         Raise(ExitCode::CrcError);
         CloseErrorExit("x");
       },
       2, "error: File close error"},
      {"seek error", [] { SeekErrorExit("x"); }, 2, "^stop\n$"},
      {"user break", [] { FatalExit(ExitCode::UserBreak); }, 255, "stop"},
      {"exhausted heap", [] { OutOfMemory(); }, 8, "error: Not enough memory"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          ScriptedHooks hooks;
          StartFatalChild(hooks);
          c.path();
        },
        ::testing::ExitedWithCode(c.code), c.shown)
        << c.what;
  }
}

void CreateOpenAndFailAWrite(const std::string& created, const std::string& opened) {
  ScriptedHooks hooks;
  StartFatalChild(hooks);
  FileHandle output, input;
  output.Create(created.c_str());
  output.Write("half", 4);
  input.Open(opened.c_str());
  WriteErrorExit(created.c_str());
}

TEST(FatalExitDeathTest, ClosesFilesDeletingOnlyTheUnfinishedCreatedOnes) {
  TempDir dir("moq_fatal_exit_cleanup");
  dir.Write("input.txt", "keep me");
  EXPECT_EXIT(CreateOpenAndFailAWrite(dir.Path("partial.bin"), dir.Path("input.txt")),
              ::testing::ExitedWithCode(5), "error: Write error in the file .*partial.bin");
  EXPECT_FALSE(dir.Exists("partial.bin"));
  EXPECT_EQ(dir.Read("input.txt"), "keep me");
}

}  // namespace
