// The terminal as moq leaves it when a signal ends it at a question.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "moq/cli_terminal.h"

namespace {

bool Echoes(int terminal) {
  termios settings{};
  return tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

// Ctrl+C while a password is typed at the -p prompt, which comes before
// moq catches interrupts: moq ends as Ctrl+C ends it, and the shell it
// leaves echoes again.
TEST(TerminalPosix, ASignalAtAHiddenPromptLeavesTheEchoOn) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(Echoes(slave));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As at moq's start: nothing catches interrupts yet (another test in
    // this process may have made them a cancel).
    signal(SIGINT, SIG_DFL);
    dup2(slave, STDIN_FILENO);
    std::string line;
    ReadTerminalLine(line, false);
    _exit(0);
  }
  // Waits for the prompt to take the echo away, however long the child
  // needs to get there (a child that never gets there ends the wait).
  int status = 0;
  pid_t ended = 0;
  while (Echoes(slave) && (ended = waitpid(child, &status, WNOHANG)) == 0) usleep(1000);
  ASSERT_EQ(ended, 0) << "the prompt ended without hiding the input";
  kill(child, SIGINT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(Echoes(slave));
  close(master);
  close(slave);
}

}  // namespace
