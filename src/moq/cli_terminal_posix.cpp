#include "moq/cli_terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <optional>

namespace {

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

// The signals that end a run: a terminal closing (SIGHUP) is as much a
// request to stop cleanly as Ctrl+C or a plain kill.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int HiddenInputSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal's settings while a password is typed without echo: a signal
// that ends the process then must not leave the user's shell blind.
termios echoingTerminal;

void RestoreEchoAndDie(int signal) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoingTerminal);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Restores the echo and lets the signal do what it would have done, for
// as long as it lives.
class EchoGuard {
public:
  explicit EchoGuard(const termios& echoing) {
    echoingTerminal = echoing;
    struct sigaction action {};
    action.sa_handler = RestoreEchoAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(HiddenInputSignals); i++) {
      sigaction(HiddenInputSignals[i], nullptr, &previous_[i]);
      // A signal this process already catches (an interrupt during a run)
      // keeps its handler: it ends nothing at once.
      if (previous_[i].sa_handler == SIG_DFL) sigaction(HiddenInputSignals[i], &action, nullptr);
    }
  }
  ~EchoGuard() {
    for (size_t i = 0; i < std::size(HiddenInputSignals); i++) sigaction(HiddenInputSignals[i], &previous_[i], nullptr);
  }
  EchoGuard(const EchoGuard&) = delete;
  EchoGuard& operator=(const EchoGuard&) = delete;

private:
  struct sigaction previous_[std::size(HiddenInputSignals)];
};

int DescriptorOf(StdStream stream) {
  switch (stream) {
    case StdStream::Input: return STDIN_FILENO;
    case StdStream::Output: return STDOUT_FILENO;
    default: return STDERR_FILENO;
  }
}

}  // namespace

bool IsTerminal(StdStream stream) { return isatty(DescriptorOf(stream)) == 1; }

unsigned TerminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool ReadTerminalLine(std::string& line, bool echo) {
  line.clear();
  if (!IsTerminal(StdStream::Input)) return false;
  termios saved{};
  const bool hide = !echo && tcgetattr(STDIN_FILENO, &saved) == 0;
  std::optional<EchoGuard> guard;
  if (hide) {
    guard.emplace(saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // read(2) rather than stdio: nothing typed ahead may stay in a buffer
  // that the next question would then see as its answer.
  bool gotLine = false;
  char c;
  ssize_t n;
  while ((n = read(STDIN_FILENO, &c, 1)) == 1) {
    if (c == '\n') {
      gotLine = true;
      break;
    }
    if (c != '\r') line.push_back(c);
  }
  if (hide) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
  }
  return gotLine || !line.empty();
}

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : StopSignals) sigaction(signal, &action, nullptr);
  // Past a file size limit a write fails (and the run ends with the write
  // error, deleting the file) instead of killing the process midway.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool TakeInterrupt() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}

int ReadInputByte() {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}
