/*
 * Records each hook call as a line in `log` and answers questions from the front of the public
 * queues. The constructor installs itself with SetHooks and resets the shared interaction fields;
 * the destructor puts the saved hooks back, so instances must end in reverse order of
 * construction. Each pumped message counts in `pumps` and runs onPump, where a test can change
 * cancelState.
 */
#include "testlib/scripted_hooks.h"

#include <cstdio>
#include <cstring>

#include "report/messages.h"

ScriptedHooks::ScriptedHooks() {
  previous_ = SetHooks(this);
  Interaction() = InteractionFields();
}

ScriptedHooks::~ScriptedHooks() {
  SetHooks(previous_);
}

std::vector<std::string> ScriptedHooks::Errors() const {
  std::vector<std::string> errors;
  for (const std::string& line : log) {
    // rfind at position 0 tests for the prefix; substr(7) drops "error: ".
    if (line.rfind("error: ", 0) == 0) errors.push_back(line.substr(7));
  }
  return errors;
}

bool ScriptedHooks::Logged(const std::string& text) const {
  for (const std::string& line : log) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

const char* ScriptedHooks::LoadText(uint32_t id) {
  for (const auto& [overridden, text] : textOverrides) {
    // The first matching override wins; other ids fall through to the base table.
    if (overridden == id) return KeepLoadedText(text.c_str());
  }
  return InteractionHooks::LoadText(id);
}

void ScriptedHooks::Record(const std::string& line) {
  log.push_back(line);
  if (echo) fprintf(stderr, "%s\n", line.c_str());
}

void ScriptedHooks::AppendLogLine(bool isError, const char* text) {
  Record((isError ? "error: " : "log: ") + std::string(text));
}

void ScriptedHooks::Pump() {
  pumps++;
  if (onPump) onPump();
}

bool ScriptedHooks::ReportFileStart(const char* name, bool skipping) {
  char line[1024];
  snprintf(line, sizeof line, LoadText(skipping ? MsgSkipping : MsgExtracting), name);
  Record("file: " + std::string(line));
  Pump();
  // Go on only while nothing has cancelled, including a cancel set by onPump during Pump just
  // above.
  return Interaction().cancelState == CancelState::Running;
}

void ScriptedHooks::UpdateProgress(uint64_t, uint64_t, uint64_t, uint64_t entryDone) {
  progressCalls++;
  lastEntryDone = entryDone;
  Pump();
}

void ScriptedHooks::PumpOneMessage() {
  Pump();
}

bool ScriptedHooks::AskPassword(PasswordFor whose, const char* fileName, char* out, uint32_t size) {
  if (size == 0) return false;
  out[0] = 0;
  // Only the first ask takes an answer from the queue; later asks reuse givenPassword_ without
  // logging.
  if (givenPassword_.empty()) {
    Record(std::string(whose == PasswordFor::ArchiveHeaders ? "headers password: " : "entry password: ") + fileName);
    std::string answer;
    if (!passwords.empty()) {
      answer = passwords.front();
      passwords.pop_front();
    }
    // An empty or missing answer leaves out empty and cancels the run, unless noOneToAsk is set.
    if (answer.empty()) {
      if (!noOneToAsk) Interaction().cancelState = CancelState::Cancelled;
      return false;
    }
    givenPassword_ = answer;
  }
  snprintf(out, size, "%s", givenPassword_.c_str());
  return true;
}

bool ScriptedHooks::AskNextVolume(char* path) {
  Record("volume: " + std::string(path));
  // An empty entry is consumed as a refusal; an empty queue refuses without consuming anything.
  if (nextVolumes.empty() || nextVolumes.front().empty()) {
    if (!nextVolumes.empty()) nextVolumes.pop_front();
    return false;
  }
  snprintf(path, HookPathSize, "%s", nextVolumes.front().c_str());
  nextVolumes.pop_front();
  return true;
}

ReplaceDecision ScriptedHooks::AskReplace(char* path, uint32_t newSize, uint32_t newTime) {
  Record("replace: " + std::string(path));
  replaceQuestions.push_back({path, newSize, newTime});
  // Each question is kept in replaceQuestions, even when no answer is queued.
  if (replaceAnswers.empty()) return ReplaceDecision::NotAsked;
  ReplaceAnswer next = replaceAnswers.front();
  replaceAnswers.pop_front();
  if (next.decision == ReplaceDecision::Rename) snprintf(path, HookPathSize, "%s", next.newName.c_str());
  if (next.decision == ReplaceDecision::Cancel) Interaction().cancelState = CancelState::Cancelled;
  return next.decision;
}

bool ScriptedHooks::AskRetry(const char* text, const char* title) {
  Record("retry: " + std::string(title) + ": " + text);
  if (retryAnswers.empty()) return false;
  bool retry = retryAnswers.front();
  retryAnswers.pop_front();
  return retry;
}

void ScriptedHooks::StopAfterFatalError() {
  stops++;
  Record("stop");
}
