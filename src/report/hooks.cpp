/*
 * Keeps the installed front-end hooks and the shared interaction fields, and falls back to a
 * silent implementation when none is set. Every log line is formatted into a 1024-byte buffer and
 * handed to the current hooks' AppendLogLine, so output goes wherever SetHooks last pointed.
 */
#include "report/hooks.h"

#include <cstdarg>

#include "report/messages.h"
#include "support/charset.h"

namespace {

// Used while no front end is installed: the driver can run (and be tested)
// with nobody to ask, and nothing is ever shown.
class SilentHooks final : public InteractionHooks {
public:
  void AppendLogLine(bool, const char*) override {}
  bool ReportFileStart(const char*, bool) override {
    // Lets the file go on only while the run has not been cancelled.
    return Interaction().cancelState == CancelState::Running;
  }
  void UpdateProgress(uint64_t, uint64_t, uint64_t, uint64_t) override {}
  void PumpOneMessage() override {}
  bool AskPassword(PasswordFor, const char*, char* out, uint32_t size) override {
    if (out && size) out[0] = 0;
    // With no one to ask, a password request cancels the whole run instead of going on without a
    // password.
    Interaction().cancelState = CancelState::Cancelled;
    return false;
  }
  bool AskNextVolume(char*) override { return false; }
  ReplaceDecision AskReplace(char*, uint32_t, uint32_t) override { return ReplaceDecision::NotAsked; }
  bool AskRetry(const char*, const char*) override { return false; }
  void StopAfterFatalError() override {}
};

SilentHooks silentHooks;
InteractionHooks* currentHooks = &silentHooks;
InteractionFields interactionFields;

}  // namespace

InteractionFields& Interaction() {
  return interactionFields;
}

InteractionHooks* SetHooks(InteractionHooks* hooks) {
  InteractionHooks* previous = currentHooks;
  currentHooks = hooks ? hooks : &silentHooks;
  // Returns null in place of the silent instance, so passing the result back to SetHooks restores
  // the silent hooks.
  return previous == &silentHooks ? nullptr : previous;
}

InteractionHooks& Hooks() {
  return *currentHooks;
}

void AppendFormattedLine(bool isError, const char* format, va_list args) {
  char line[1024];
  FormatTextV(line, format, args);
  Hooks().AppendLogLine(isError, line);
}

void LogMessage(const char* format, ...) {
  // Unlike LogError, a null format here neither logs nor counts.
  if (!format) return;
  va_list args;
  va_start(args, format);
  AppendFormattedLine(false, format, args);
  va_end(args);
}
