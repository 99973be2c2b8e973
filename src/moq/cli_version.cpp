// The version moq reports and writes nowhere else.
#include "moq/cli_version.h"

const char* const MoqVersionText = "moq 0.1";
