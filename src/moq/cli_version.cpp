// The version moq reports and writes nowhere else.
#include "moq/cli_version.h"

#include "moq_version.h"

const char* const MoqVersionText = "moq " MOQ_VERSION_TEXT;
