// moq's front end: the interaction hooks on a text console. Normal lines go
// to standard output, error lines to standard error; a one-line progress bar
// is redrawn in place when standard output is a terminal; questions are
// asked on the terminal, and without one they get the answer that lets the
// run go on without waiting for anybody ("no", or cancel for a password).
#pragma once

#include <cstdint>
#include <string>

#include "moq/cli_options.h"
#include "pack/build_progress.h"
#include "report/hooks.h"

// The console as the front end sees it; tests script it.
class ConsoleIo {
public:
  virtual ~ConsoleIo() = default;
  virtual void Write(bool toError, const std::string& text) = 0;
  // Whether a person can be asked (standard input is a terminal).
  virtual bool CanAsk() = 0;
  virtual bool ReadLine(std::string& line, bool echo) = 0;
  // One line of standard input that is not a terminal (a script's pipe),
  // without its line end. Reading stops after `limit` bytes (one more when
  // the last is a CR that may start the line end): a longer line is known
  // to be too long without reading it whole. False at the end of input.
  virtual bool ReadInputLine(std::string& line, size_t limit) { return false; }
  virtual unsigned Width() = 0;
  virtual uint64_t NowMilliseconds() = 0;
  virtual bool TakeInterrupt() = 0;
};

// The real console: stdout, stderr and the terminal.
ConsoleIo& SystemConsole();

struct TerminalSettings {
  bool quiet = false;        // no per-entry lines and no bar; errors still shown
  bool progressBar = false;  // draw the bar (standard output is a terminal)
  bool testing = false;      // moq t: the per-entry line says "Testing"
  ReplaceMode replace = ReplaceMode::Ask;
};

class TerminalHooks : public InteractionHooks, public BuildProgress {
public:
  TerminalHooks(const TerminalSettings& settings, ConsoleIo& console);
  ~TerminalHooks() override;

  void AppendLogLine(bool isError, const char* text) override;
  bool ReportFileStart(const char* name, bool skipping) override;
  void UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t entrySize,
                      uint64_t entryDone) override;
  void PumpOneMessage() override;
  bool AskPassword(PasswordFor whose, const char* fileName, char* out, uint32_t size) override;
  bool AskNextVolume(char* path) override;
  ReplaceDecision AskReplace(char* path, uint32_t newSize, uint32_t newTime) override;
  bool AskRetry(const char* text, const char* title) override;
  void StopAfterFatalError() override;

  // Progress of work that is not an extraction (moq a): `done` of `total`
  // bytes, `entry` (an entry name) being worked on.
  void ShowWork(uint64_t total, uint64_t done, const std::string& entry) override;
  // Removes the bar, if one is shown; call before the program ends.
  void Finish();

private:
  void ClearBar();
  void DrawBar(bool force);
  bool Ask(const std::string& question, std::string& answer, bool echo);

  TerminalSettings settings_;
  ConsoleIo& console_;
  bool replaceAll_ = false;   // "all" chosen at a replace question
  bool replaceNever_ = false; // "never" chosen
  // Progress bar state.
  bool barShown_ = false;
  uint64_t startTime_ = 0;
  uint64_t lastDraw_ = 0;
  bool drawnOnce_ = false;
  uint64_t total_ = 0, done_ = 0;
  uint64_t bytesBefore_ = 0;   // output of the entries finished before the current one
  uint64_t entryDone_ = 0;
  std::string entry_;
};

// TerminalHooks on the system console, installed for the life of one
// command: the bar shows when standard output is a terminal, Ctrl+C
// becomes a cancel.
class ScopedTerminal {
public:
  ScopedTerminal(const CliOptions& options, bool testing);
  ~ScopedTerminal();
  ScopedTerminal(const ScopedTerminal&) = delete;
  ScopedTerminal& operator=(const ScopedTerminal&) = delete;

  TerminalHooks hooks;

private:
  InteractionHooks* previous_;
};
