// The process result and every way of reporting a failure. Reporters write
// an error line (a string-table text) through the hooks and raise the exit
// code by one combination rule; fatal errors close every file, delete the
// files that were created and not completed, let the front end show its
// "Close" state, and end the process.
#pragma once

#include <cstdint>

enum class ExitCode : int32_t {
  Success = 0,
  Warning = 1,
  FatalError = 2,  // read, close or seek error; a volume that is no archive
  CrcError = 3,
  WriteError = 5,
  OpenError = 6,
  MemoryError = 8,
  CreateError = 9,
  UserBreak = 255,
};

// Every exit code with what it means to a user, as moq's help and manual
// page list them (a test holds the help to this list).
struct ExitCodeMeaning {
  ExitCode code;
  const char* meaning;
};

inline constexpr ExitCodeMeaning ExitCodeMeanings[] = {
    {.code = ExitCode::Success, .meaning = "success"},
    {.code = ExitCode::Warning, .meaning = "warning"},
    {.code = ExitCode::FatalError, .meaning = "fatal error, bad command line or a file that is no archive"},
    {.code = ExitCode::CrcError, .meaning = "CRC error"},
    {.code = ExitCode::WriteError, .meaning = "write error"},
    {.code = ExitCode::OpenError, .meaning = "open error"},
    {.code = ExitCode::MemoryError, .meaning = "out of memory"},
    {.code = ExitCode::CreateError, .meaning = "create error"},
    {.code = ExitCode::UserBreak, .meaning = "cancelled"},
};

struct ErrorState {
  ExitCode code = ExitCode::Success;
  // Whether FatalExit(UserBreak) really stops; false until the first
  // ResetErrors, so a cancel before any run has started changes nothing.
  bool exitOnBreak = false;
  // Makes AskRetryWrite answer "no" without asking.
  bool noRetryPrompt = false;
};

// The one process-wide error state. It stays global because the exit code
// is the process's: every layer raises it, and the fatal exits (out of
// memory, a write that cannot go on, a cancel) end the process with it from
// any depth, where no caller could have handed it over.
ErrorState& Errors();

// Combines `code` into Errors().code. Warning and UserBreak are taken only
// over Success; FatalError over Success and Warning; every other code
// replaces whatever was there. So the result at the end is the last of the
// hard errors met, else FatalError, else the first of Warning/UserBreak.
void Raise(ExitCode code);

// Back to code Success, exitOnBreak true, noRetryPrompt false. Also makes
// sure that an exhausted heap ends the process through MemoryErrorExit.
void ResetErrors();

// Ends the process with `code` itself as exit code (not the combined one),
// after raising it, running the fatal-exit clean-up (the file layer's:
// close all files, deleting the unfinished created ones) and letting the
// front end stop. Returns only for UserBreak while
// exitOnBreak is false.
void FatalExit(ExitCode code);

// Installs what FatalExit runs before the front end stops. The file layer
// registers itself when it opens its first file, so this layer needs to know
// nothing about files.
void SetFatalExitCleanup(void (*cleanup)());

// Formats the text (printf conventions, 4096 bytes) and logs it as an error
// line, keeping the system's last-error value. Does nothing while
// cancelState is not Running or when the format is empty, so one cancel does
// not produce a cascade of follow-up errors.
void ReportError(const char* format, ...);

// Logs an error line (1024 bytes, longer lines cut) and counts it in
// errorCount. A null format only counts; an empty one does nothing. Not
// silenced by a cancel.
void LogError(const char* format, ...);

// The file-error reporters used by FileHandle and the entry extraction.
[[noreturn]] void MemoryErrorExit();
[[noreturn]] void CloseErrorExit(const char* name);
[[noreturn]] void ReadErrorExit(const char* name);
[[noreturn]] void WriteErrorExit(const char* name);
[[noreturn]] void SeekErrorExit(const char* name);
void ReportOpenError(const char* name);
// An encrypted archive or entry for which no password could be had (no
// terminal to ask at): "A password is needed for %s", and the open error,
// as nothing of it can be opened.
void ReportPasswordNeeded(const char* name);
void ReportCreateError(const char* name);

// Asks Retry/Cancel about a failed write of `name`, titled "Error"; the
// system's last-error value survives the question. True for Retry.
bool AskRetryWrite(const char* name);

// The operating system's last-error value, saved and restored around
// reports and questions (errno off Windows).
uint32_t LastSystemError();
void SetLastSystemError(uint32_t value);

// Ends the process with `code` at once, without cleanup.
[[noreturn]] void EndProcess(int32_t code);
