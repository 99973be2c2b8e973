// A front end for tests: every answer is given in advance, and everything
// shown is recorded. Constructing one installs it (and starts the shared
// interaction fields afresh); destroying it puts the previous hooks back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "report/hooks.h"

class ScriptedHooks : public InteractionHooks {
public:
  struct ReplaceAnswer {
    ReplaceDecision decision;
    std::string newName;  // for Rename
  };
  struct ReplaceQuestion {
    std::string path;
    uint32_t newSize;
    uint32_t newTime;
  };

  ScriptedHooks();
  ~ScriptedHooks() override;

  // Answers, taken from the front. An empty queue means "no question could
  // be shown" for the replace question, Cancel for the others.
  std::deque<ReplaceAnswer> replaceAnswers;
  // An empty string is Cancel.
  std::deque<std::string> passwords;
  // No password can be asked for (a terminal-less front end): no answer,
  // and no cancel either.
  bool noOneToAsk = false;
  // An empty string is Cancel; otherwise the path to use.
  std::deque<std::string> nextVolumes;
  std::deque<bool> retryAnswers;
  // Texts that LoadText serves instead of the built-in table.
  std::vector<std::pair<uint32_t, std::string>> textOverrides;

  // Runs at every pumped message (ReportFileStart, UpdateProgress,
  // PumpOneMessage): a test cancels from here, as the dialog would.
  std::function<void()> onPump;

  // Everything shown, one line per event:
  //   "error: <text>"   an error line of the log
  //   "log: <text>"     a normal line of the log
  //   "file: <text>"    the per-entry progress line ("Extracting a.txt")
  //   "password <mode>: <name>", "volume: <path>", "replace: <path>",
  //   "retry: <title>: <text>", "stop"
  std::vector<std::string> log;
  // Also writes every log line to stderr: what a death test can match.
  bool echo = false;
  std::vector<ReplaceQuestion> replaceQuestions;
  int pumps = 0;
  int progressCalls = 0;
  uint64_t lastEntryDone = 0;
  int stops = 0;

  // Only the "error: " lines, without that prefix.
  std::vector<std::string> Errors() const;
  // True when some line of the log contains `text`.
  bool Logged(const std::string& text) const;

  const char* LoadText(uint32_t id) override;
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

private:
  void Pump();
  void Record(const std::string& line);
  InteractionHooks* previous_;
  std::string givenPassword_;
};
