#include "moq/cli_commands.h"

#include "app/extraction_run.h"
#include "fs/folders.h"
#include "fs/path_parts.h"
#include "moq/cli_archive_open.h"
#include "moq/cli_terminal_hooks.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "support/strings.h"

namespace {

// The destination with a separator at its end, in the style the user typed
// it: entry names are appended to it.
void SetDestination(ExtractOptions& options, const std::string& outDir) {
  StrCopyZ(options.destPath, outDir.c_str(), sizeof options.destPath - 1);
  const char* last = LastChar(options.destPath);
  if (*last != 0 && !IsPathSeparator(static_cast<uint8_t>(*last)))
    StrCat(options.destPath, StrChr(options.destPath, '/') != nullptr ? "/" : "\\");
}

// Creates the destination and the folders above it that are missing: the
// folders made for each file are found at backslashes only, and the
// destination may be written with either separator.
void CreateDestination(const char* path) {
  char prefix[NameBufferSize];
  for (const char* p = path; *p != 0; p = StepChar(p)) {
    if (p == path || !IsPathSeparator(static_cast<uint8_t>(*p))) continue;
    const size_t length = static_cast<size_t>(p - path);
    StrCopyZ(prefix, path, length + 1);
    CreateFolder(prefix, 0);
  }
}

}  // namespace

int RunExtractCommand(const CliOptions& cli) {
  const bool testing = cli.command == CliCommand::Test;
  ScopedTerminal terminal(cli, testing);
  // The run takes a file without an archive for a program without one,
  // quietly; named on moq's command line it is a mistake to say so.
  ResetErrors();
  if (!CheckArchiveOrReport(cli.archive)) return static_cast<int>(Errors().code);
  ExtractOptions options;
  options.command = testing ? RunCommand::Test : RunCommand::Extract;
  if (cli.names.empty()) options.fileMasks.Add("*");
  for (const std::string& mask : cli.names) {
    // Entry names separate with '\'; a mask typed with '/' means the same.
    char converted[NameBufferSize];
    StrCopyZ(converted, mask.c_str(), sizeof converted);
    ToBackslashes(converted, nullptr, 0);
    options.fileMasks.Add(converted);
  }
  options.archiveNames.Add(cli.archive.c_str());
  StrCopyZ(options.password, cli.password.c_str(), sizeof options.password);
  if (!cli.outDir.empty()) {
    SetDestination(options, cli.outDir);
    if (!testing) CreateDestination(options.destPath);
  }
  options.restoreSecurity = true;
  options.restoreTimes = true;
  options.threads = cli.threads;
  RunExtractionWith(options);
  // A Ctrl+C that came after the run's last check still ends it as
  // cancelled: the exit code must not say that all went well.
  terminal.hooks.PumpOneMessage();
  // As the installer does at its end: a run the user cancelled (at a
  // password question, say) without any other result is a user break.
  if (Interaction().cancelState != CancelState::Running) Raise(ExitCode::UserBreak);
  return static_cast<int>(Errors().code);
}
