#include "moq/cli_commands.h"

#include "app/errors.h"
#include "app/extraction_run.h"
#include "fs/paths.h"
#include "moq/terminal_hooks.h"
#include "support/strings.h"

int RunExtractCommand(const CliOptions& cli) {
  const bool testing = cli.command == CliCommand::Test;
  ScopedTerminal terminal(cli, testing);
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
    // Backslashes throughout, so that the folder chain built for the first
    // file creates a missing destination as well.
    StrCopyZ(options.destPath, cli.outDir.c_str(), sizeof options.destPath - 1);
    ToBackslashes(options.destPath, nullptr, 0);
    const size_t length = StrLen(options.destPath);
    if (length > 0 && options.destPath[length - 1] != '\\') StrCat(options.destPath, "\\");
  }
  options.restoreSecurity = true;
  options.mtimeMode = options.ctimeMode = options.atimeMode = 4;
  RunExtractionWith(options);
  return static_cast<int>(Errors().code);
}
