#include "moq/cli_main.h"

#include <cstdio>

#include "moq/cli_commands.h"
#include "moq/cli_help.h"
#include "moq/cli_options.h"
#include "moq/cli_text.h"
#include "moq/cli_version.h"

namespace {

// A command line moq cannot run: nothing was done. 2 is also what a fatal
// error gives, so scripts that only tell success from failure need no list.
const int CommandLineErrorCode = 2;

}  // namespace

int MoqMain(int argc, const char* const* argv) {
  const CliParseResult parsed = ParseCliArguments(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "moq: %s\nTry 'moq --help'.\n", Showable(parsed.error).c_str());
    return CommandLineErrorCode;
  }
  const CliOptions& options = parsed.options;
  switch (options.command) {
    case CliCommand::None:
    case CliCommand::Help:
      std::fputs(CliHelpText(options.helpFor), stdout);
      return 0;
    case CliCommand::Version:
      std::printf("%s\n", MoqVersionText);
      return 0;
    case CliCommand::Extract:
    case CliCommand::Test:
      return RunExtractCommand(options);
    case CliCommand::List:
      return RunListCommand(options);
    case CliCommand::Add:
      return RunAddCommand(options);
  }
  return CommandLineErrorCode;
}
