/*
 * Holds the process-wide exit code and the fatal-exit clean-up, and carries out every report.
 * ReportError formats the text and stays silent after a cancel. LogError appends the line through
 * the hooks and counts it. Each ErrorExit reports and then goes through FatalExit, which raises
 * the code, runs the clean-up, tells the front end and ends the process.
 */
#include "report/errors.h"

#include <cstdarg>

#include "report/hooks.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/memory.h"

namespace {

ErrorState errorState;
void (*fatalExitCleanup)() = nullptr;

// An exhausted heap ends the process through MemoryErrorExit from the start,
// so that files created before the first ResetErrors are cleaned up too.
const bool memoryHandlerSet = (SetOutOfMemoryHandler(MemoryErrorExit), true);

// A missing name must not reach "%s".
const char* NameOrEmpty(const char* name) {
  return name ? name : "";
}

// The reporters below end the process whatever exitOnBreak says: FatalExit
// returns only for a user break.
[[noreturn]] void EndFatally(ExitCode code) {
  FatalExit(code);
  // Keeps the noreturn promise, since FatalExit returns for UserBreak while exitOnBreak is false.
  EndProcess(static_cast<int32_t>(code));
}

}  // namespace

ErrorState& Errors() {
  return errorState;
}

void Raise(ExitCode code) {
  switch (code) {
    case ExitCode::Warning:
    case ExitCode::UserBreak:
      // Example: Warning then UserBreak leaves Warning, the first of the two.
      if (errorState.code == ExitCode::Success) errorState.code = code;
      break;
    case ExitCode::FatalError:
      // Example: CrcError then FatalError stays CrcError, while FatalError then CrcError becomes
      // CrcError.
      if (errorState.code == ExitCode::Success || errorState.code == ExitCode::Warning)
        errorState.code = code;
      break;
    default:
      // Hard errors replace anything before them, including UserBreak and an earlier hard error.
      errorState.code = code;
      break;
  }
}

void ResetErrors() {
  errorState.code = ExitCode::Success;
  errorState.exitOnBreak = true;
  errorState.noRetryPrompt = false;
  SetOutOfMemoryHandler(MemoryErrorExit);
}

void FatalExit(ExitCode code) {
  // A cancel before the first ResetErrors returns here, leaving the exit code untouched.
  if (code == ExitCode::UserBreak && !errorState.exitOnBreak) return;
  Raise(code);
  // Runs before the front end is told to stop, so files are closed while the process is still
  // running.
  if (fatalExitCleanup != nullptr) fatalExitCleanup();
  Hooks().StopAfterFatalError();
  EndProcess(static_cast<int32_t>(code));
}

void SetFatalExitCleanup(void (*cleanup)()) {
  fatalExitCleanup = cleanup;
}

void ReportError(const char* format, ...) {
  if (Interaction().cancelState != CancelState::Running || !format || !format[0]) return;
  // Saved before formatting and logging, which could change it; it is written back only when it
  // was nonzero.
  uint32_t savedError = LastSystemError();
  char text[4096];
  va_list args;
  va_start(args, format);
  FormatTextV(text, format, args);
  va_end(args);
  // Passed through "%s" so that a '%' in the formatted text is not read as a format a second time.
  LogError("%s", text);
  if (savedError != 0) SetLastSystemError(savedError);
}

void LogError(const char* format, ...) {
  if (!format) {
    Interaction().errorCount++;
    return;
  }
  if (!format[0]) return;
  va_list args;
  va_start(args, format);
  AppendFormattedLine(true, format, args);
  va_end(args);
  Interaction().errorCount++;
}

void MemoryErrorExit() {
  // Uses LogError, not ReportError, so running out of memory is logged even after a cancel.
  LogError(LoadText(MsgNoMemory));
  EndFatally(ExitCode::MemoryError);
}

void CloseErrorExit(const char*) {
  ReportError(LoadText(MsgCloseError));
  EndFatally(ExitCode::FatalError);
}

void ReadErrorExit(const char* name) {
  ReportError(LoadText(MsgReadError), NameOrEmpty(name));
  EndFatally(ExitCode::FatalError);
}

void WriteErrorExit(const char* name) {
  ReportError(LoadText(MsgWriteError), NameOrEmpty(name));
  EndFatally(ExitCode::WriteError);
}

void SeekErrorExit(const char*) {
  ReportError(LoadText(MsgSeekError));
  EndFatally(ExitCode::FatalError);
}

void ReportOpenError(const char* name) {
  ReportError(LoadText(MsgCannotOpen), NameOrEmpty(name));
}

void ReportPasswordNeeded(const char* name) {
  ReportError(LoadText(MsgPasswordNeeded), NameOrEmpty(name));
  // Raised without ending the process: the caller carries on after the report.
  Raise(ExitCode::OpenError);
}

void ReportCreateError(const char* name) {
  ReportError(LoadText(MsgCannotCreate), NameOrEmpty(name));
}

bool AskRetryWrite(const char* name) {
  if (errorState.noRetryPrompt) return false;
  char text[1280];
  FormatText(text, LoadText(MsgWriteError), NameOrEmpty(name));
  // Saved after formatting, because the question may change it; it is restored whatever the
  // answer.
  uint32_t savedError = LastSystemError();
  bool retry = Hooks().AskRetry(text, LoadText(MsgError));
  SetLastSystemError(savedError);
  return retry;
}
