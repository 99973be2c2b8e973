// The installer's command line: -d, -el, -mtN, -p, -s, -s1, -s2 and -sp,
// each introduced by "-" or "/" with the letters in any case.
#pragma once

#include "sfx/sfx_settings.h"

// Longest token kept; the rest of a longer one is read and dropped.
constexpr uint32_t MaxCommandToken = 1023;
// The most threads -mtN takes; a larger N is ignored, as other unknown
// tokens are.
constexpr int32_t MaxDecodeThreads = 64;

// Splits `commandLine` at blanks outside double quotes (which are removed)
// and applies each switch to `settings`. The first token, the program's own
// path, is never interpreted; unknown tokens are ignored; a later switch
// overwrites an earlier one.
void ParseCommandLine(const char* commandLine, SfxSettings& settings);
