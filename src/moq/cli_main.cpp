#include "moq/cli_main.h"

#include <cstdio>

#include "crypt/key_derivation.h"
#include "moq/cli_commands.h"
#include "moq/cli_help.h"
#include "moq/cli_name_lists.h"
#include "moq/cli_options.h"
#include "moq/cli_password.h"
#include "moq/cli_text.h"
#include "moq/cli_version.h"
#include "report/errors.h"

namespace {

// A command line moq cannot run: nothing was done. It shares the fatal
// error's code, so that scripts that only tell success from failure need
// no list (and the help lists the codes from ExitCodeMeanings alone).
const int CommandLineErrorCode = static_cast<int>(ExitCode::FatalError);
// No password was typed where one was asked for: the user gave up.
const int CancelledCode = static_cast<int>(ExitCode::UserBreak);

// 0 when the command can go on with its password (or needs none).
int SettlePassword(CliOptions& options) {
  PasswordResult result = PasswordResult::Given;
  if (options.passwordGiven && options.password.empty())
    result = ObtainPassword(SystemConsole(), options.command == CliCommand::Add, options.password);
  if (options.password.size() > MaxPasswordLength) result = PasswordResult::TooLong;
  switch (result) {
    case PasswordResult::Given:
      return 0;
    case PasswordResult::Cancelled:
      std::fprintf(stderr, "moq: no password given\n");
      return CancelledCode;
    case PasswordResult::Mismatch:
      std::fprintf(stderr, "moq: the passwords do not match\n");
      return CommandLineErrorCode;
    case PasswordResult::TooLong:
      std::fprintf(stderr, "moq: a password has at most %d bytes\n", int(MaxPasswordLength));
      return CommandLineErrorCode;
  }
  return CommandLineErrorCode;
}

int Dispatch(const CliOptions& options) {
  switch (options.command) {
    case CliCommand::None:
      // Nothing asked for is a command line moq cannot run; the usage goes
      // where error messages go, so that a script's output stays clean.
      std::fputs(CliHelpText(CliCommand::None), stderr);
      return CommandLineErrorCode;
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

}  // namespace

int MoqMain(int argc, const char* const* argv) {
  CliParseResult parsed = ParseCliArguments(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "moq: %s\nTry 'moq --help'.\n", Showable(parsed.error).c_str());
    return CommandLineErrorCode;
  }
  CliOptions& options = parsed.options;
  std::string error;
  if (!ExpandNameLists(options, error)) {
    std::fprintf(stderr, "moq: %s\n", Showable(error).c_str());
    return CommandLineErrorCode;
  }
  int code = SettlePassword(options);
  if (code == 0) code = Dispatch(options);
  WipeString(options.password);
  return code;
}
