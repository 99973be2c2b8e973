#include "moq/cli_text.h"

#include <cstdio>

std::string Showable(const char* text) {
  std::string shown;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
    char escape[8];
    if (*p < 0x20 || *p == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", *p);
      shown += escape;
    } else if (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {
      // Terminals in UTF-8 mode may take these as control sequences too.
      std::snprintf(escape, sizeof escape, "\\u%04x", p[1]);
      shown += escape;
      p++;
    } else {
      shown += static_cast<char>(*p);
    }
  }
  return shown;
}
