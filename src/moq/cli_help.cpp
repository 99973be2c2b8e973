#include "moq/cli_help.h"

// The pages are written in help/help.txt, which also makes the manual page.
#include "cli_help_text.h"

const char* CliHelpText(CliCommand command) {
  switch (command) {
    case CliCommand::Extract: return ExtractHelp;
    case CliCommand::Test:    return TestHelp;
    case CliCommand::List:    return ListHelp;
    case CliCommand::Add:     return AddHelp;
    default:                  return GeneralHelp;
  }
}
