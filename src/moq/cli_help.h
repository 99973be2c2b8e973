// The help texts of moq: one general page and one per command.
#pragma once

#include "moq/cli_options.h"

// The page for `command` (CliCommand::None or Help: the general page).
const char* CliHelpText(CliCommand command);
