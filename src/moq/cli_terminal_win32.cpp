/*
 * Console helpers for Windows: whether a standard stream is a console, the window width, line
 * input with echo optionally off, and Ctrl+C handling. CatchInterrupts installs a handler that
 * only sets a flag, which TakeInterrupt reads and clears, so a break is polled for rather than
 * ending the process.
 */
#include "moq/cli_terminal.h"

#include <windows.h>

#include <io.h>

#include <cstdio>

namespace {

// Written by the control handler, which runs on a thread of its own, so both sides use interlocked
// access.
volatile LONG interrupted = 0;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    InterlockedExchange(&interrupted, 1);
    return TRUE;
  }
  return FALSE;
}

DWORD HandleIdOf(StdStream stream) {
  switch (stream) {
    case StdStream::Input: return STD_INPUT_HANDLE;
    case StdStream::Output: return STD_OUTPUT_HANDLE;
    default: return STD_ERROR_HANDLE;
  }
}

}  // namespace

bool IsTerminal(StdStream stream) {
  // A console handle answers GetConsoleMode; files and pipes do not.
  DWORD mode;
  return GetConsoleMode(GetStdHandle(HandleIdOf(stream)), &mode) != 0;
}

unsigned TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // The visible window, not the buffer: Left 0 and Right 119 give 120 columns.
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return static_cast<unsigned>(width);
  }
  return 80;
}

bool ReadTerminalLine(std::string& line, bool echo) {
  line.clear();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved;
  if (!GetConsoleMode(input, &saved)) return false;
  if (!echo) SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  bool gotLine = false;
  char c;
  DWORD n;
  while (ReadFile(input, &c, 1, &n, nullptr) && n == 1) {
    if (c == '\n') {
      gotLine = true;
      break;
    }
    if (c != '\r') line.push_back(c);
  }
  if (!echo) {
    SetConsoleMode(input, saved);
    std::fputc('\n', stderr);
  }
  // A last line without a line feed still counts.
  return gotLine || !line.empty();
}

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool TakeInterrupt() { return InterlockedExchange(&interrupted, 0) != 0; }

int ReadInputByte() {
  unsigned char c = 0;
  DWORD n = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) || n != 1) return -1;
  return c;
}
