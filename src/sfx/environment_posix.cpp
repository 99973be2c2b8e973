// Expansion follows the Windows rules, so that scripts behave the same in
// the native tests: "%NAME%" of a defined variable is replaced, anything
// else is copied as it stands.
#include "sfx/environment.h"

#include <stdlib.h>

#include <string>

#include "support/strings.h"

bool SetEnvironmentValue(const char* name, const char* value) {
  return value != nullptr ? setenv(name, value, 1) == 0 : unsetenv(name) == 0;
}

bool ExpandEnvironmentText(const char* src, char* dst, size_t size) {
  if (size == 0) return false;
  std::string out;
  const char* p = src;
  while (*p != 0) {
    const char* close = *p == '%' ? StrChr(p + 1, '%') : nullptr;
    if (close != nullptr && close > p + 1) {
      const std::string name(p + 1, close);
      if (const char* value = getenv(name.c_str())) {
        out += value;
        p = close + 1;
        continue;
      }
      // An undefined name stays, and its closing "%" may open the next one.
      out.append(p, close);
      p = close;
      continue;
    }
    out += *p++;
  }
  StrCopyZ(dst, out.c_str(), size);
  return out.size() < size;
}
