/*
 * Splits the command line into tokens and applies each recognised switch to the settings.
 * ReadToken drops quote characters but keeps blanks inside quotes. ApplySwitch matches the letter
 * after "-" or "/" through UpperOemChar.
 */
#include "sfx/command_line.h"

#include "support/charset.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Collects one token into `token` (MaxCommandToken + 1 bytes) and returns
// the position after it.
const char* ReadToken(const char* p, char* token) {
  uint32_t length = 0;
  bool quoted = false;
  // A quote toggles quoting and is dropped, so "a b"c is the one token a bc. Characters past
  // MaxCommandToken are read but not stored.
  for (; *p != 0 && (quoted || !IsBlank(*p)); p++) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (length < MaxCommandToken) {
      token[length++] = *p;
    }
  }
  token[length] = 0;
  return p;
}

// The N of -mtN: 1 to MaxDecodeThreads, else 0 (the default, one per core).
int32_t ParseThreadCount(const char* digits) {
  int32_t count = 0;
  for (const char* p = digits; *p != 0; p++) {
    // A non-digit gives 0, and so does a count already past the limit, which also stops count * 10
    // from overflowing. For example, -mt64 gives 64 but -mt65 gives 0.
    if (*p < '0' || *p > '9' || count > MaxDecodeThreads) return 0;
    count = count * 10 + (*p - '0');
  }
  return count <= MaxDecodeThreads ? count : 0;
}

void ApplySwitch(const char* token, SfxSettings& settings) {
  if (token[0] != '-' && token[0] != '/') return;
  const char letter = UpperOemChar(token[1]);
  const char* rest = token + 2;
  switch (letter) {
    case 'D':
      StrCopyZ(settings.destinationOverride, rest, sizeof settings.destinationOverride);
      break;
    case 'E':
      // Only the exact token -el counts, in any case; -elx is ignored.
      if (UpperOemChar(rest[0]) == 'L' && rest[1] == 0) settings.elevated = true;
      break;
    case 'M':
      if (UpperOemChar(rest[0]) == 'T') settings.decodeThreads = ParseThreadCount(rest + 1);
      break;
    case 'P':
      StrCopyZ(settings.password, rest, sizeof settings.password);
      settings.passwordFromCommandLine = true;
      break;
    case 'S': {
      const char mode = UpperOemChar(rest[0]);
      // A bare -s means mode 1. Of the other characters after S, only 1, 2 and P mean anything.
      if (mode == 0 || mode == '1' || mode == '2') {
        settings.silentMode = mode == '2' ? 2 : 1;
        settings.silentFromCommandLine = true;
      } else if (mode == 'P') {
        StrCopyZ(settings.setupParameters, rest + 1, sizeof settings.setupParameters);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ParseCommandLine(const char* commandLine, SfxSettings& settings) {
  char token[MaxCommandToken + 1];
  bool first = true;
  const char* p = commandLine;
  for (;;) {
    while (IsBlank(*p)) p++;
    if (*p == 0) break;
    p = ReadToken(p, token);
    if (!first) ApplySwitch(token, settings);
    first = false;
  }
}
