// The commands of moq. Each returns the process exit code; a fatal error
// inside ends the process from where it happens, with its own code.
#pragma once

#include "moq/cli_options.h"

int RunExtractCommand(const CliOptions& options);  // x and t
int RunAddCommand(const CliOptions& options);      // a
int RunListCommand(const CliOptions& options);     // l
