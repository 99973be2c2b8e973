// Everything the extraction driver, the archive reader and the data pipe
// need from the user, or show to the user, passes through InteractionHooks.
// They never touch a window themselves: the installer's dialogs, moq's
// terminal front end and the tests' scripted answers all implement this one
// interface. The only state shared with the front end is InteractionFields.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "report/messages.h"

enum class CancelState : int32_t {
  Running = 0,    // work may go on
  Cancelled = 1,  // the user, or a prompt answered with Cancel, asked to stop
  Closing = 2,    // the start dialog is closing
};

struct InteractionFields {
  // Anything but Running stops the extraction run and silences ReportError.
  CancelState cancelState = CancelState::Running;
  // Error lines written so far; only ever grows.
  int32_t errorCount = 0;
  // Owner window (HWND) of the message boxes the front end shows for the
  // driver; null until the start dialog exists.
  void* messageOwner = nullptr;
};

// The process-wide interaction fields. They stay global because a cancel
// comes from a window procedure, which the system calls, and is seen by the
// user-break check deep inside the decoders, which know no run.
InteractionFields& Interaction();

// Size of the path buffers handed to AskNextVolume and AskReplace.
constexpr uint32_t HookPathSize = 1024;

// Whose password AskPassword asks for.
enum class PasswordFor : int32_t {
  Entry,
  // The archive's headers: asked while the archive is opened, possibly
  // before any window is visible.
  ArchiveHeaders,
};

// What the user decided about a file that exists already.
enum class ReplaceDecision : int32_t {
  NotAsked,  // no question could be shown: the existing file is kept
  Replace,   // the existing file keeps its attributes until the new one takes its place
  Keep,
  Rename,    // the new name is in the path buffer
  Cancel,    // cancelState has become Cancelled
};

// Every virtual function is defined in this header, so that front ends
// built with run-time type information (the tests) can derive from it while
// the product is built without.
class InteractionHooks {
public:
  virtual ~InteractionHooks() = default;

  // The string-table text for `id` (at most 255 characters), translated when
  // the front end has a catalog; "" when there is none. The result lives in
  // one of eight rotating buffers and stays valid for eight more calls.
  // The default serves the built-in table untranslated.
  virtual const char* LoadText(uint32_t id) { return KeepLoadedText(MessageText(id)); }

  // Appends one line to the message log; error lines are emphasised.
  virtual void AppendLogLine(bool isError, const char* text) = 0;

  // Logs "Extracting %s" or, when `skipping`, "Skipping %s" with `name`,
  // pumps one window message, and returns whether cancelState is still
  // Running afterwards.
  virtual bool ReportFileStart(const char* name, bool skipping) = 0;

  // Shows the share done; may pump one window message.
  virtual void UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t entrySize,
                              uint64_t entryDone) = 0;

  // Handles at most one waiting window message; may change cancelState.
  virtual void PumpOneMessage() = 0;

  // True when `out` (`size` bytes) holds a non-empty password; a password
  // once given is answered again without asking. On Cancel `out` is empty,
  // the result false and cancelState has become Cancelled.
  virtual bool AskPassword(PasswordFor whose, const char* fileName, char* out, uint32_t size) = 0;

  // `path` is a HookPathSize buffer with the proposed volume path. True when
  // the user confirmed a path (now in `path`, possibly changed), false on
  // Cancel.
  virtual bool AskNextVolume(char* path) = 0;

  // Asks whether the existing `path` (HookPathSize buffer) is to be replaced
  // by a new file of `newSize` bytes (low 32 bits) and MS-DOS time
  // `newTime`.
  virtual ReplaceDecision AskReplace(char* path, uint32_t newSize, uint32_t newTime) = 0;

  // Asks Retry or Cancel about a failed write, with `text` and `title`, owned
  // by messageOwner. True for Retry.
  virtual bool AskRetry(const char* text, const char* title) = 0;

  // Returns when the user has closed the start dialog after a fatal error (at
  // once when there is none); removes the script's temporary folder.
  virtual void StopAfterFatalError() = 0;
};

// Installs the front end; null goes back to the built-in one, which logs
// nothing, shows no question (every prompt answers as cancelled or not
// shown) and stops at once after a fatal error. Returns the previous hooks.
InteractionHooks* SetHooks(InteractionHooks* hooks);

// The hooks in force; never null.
InteractionHooks& Hooks();

// The caller-side operations: one place from which driver code reaches the
// front end.
inline const char* LoadText(uint32_t id) {
  return Hooks().LoadText(id);
}

// Formats (1024-byte buffer, longer lines cut) and appends a normal log line.
void LogMessage(const char* format, ...);
// The same for either kind of line, with the arguments already gathered.
void AppendFormattedLine(bool isError, const char* format, va_list args);
