#include "moq/cli_text.h"

#include <cstdio>
#include <cstring>

namespace {

void AppendShowable(std::string& shown, const unsigned char* p, const unsigned char* end) {
  for (; p < end; p++) {
    char escape[8];
    if (*p < 0x20 || *p == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", *p);
      shown += escape;
    } else if (*p == 0xC2 && p + 1 < end && p[1] >= 0x80 && p[1] <= 0x9F) {
      // Terminals in UTF-8 mode may take these as control sequences too.
      std::snprintf(escape, sizeof escape, "\\u%04x", p[1]);
      shown += escape;
      p++;
    } else {
      shown += static_cast<char>(*p);
    }
  }
}

}  // namespace

std::string Showable(const char* text) {
  std::string shown;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  AppendShowable(shown, p, p + std::strlen(text));
  return shown;
}

std::string ShowableLines(const std::string& text) {
  std::string shown;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  for (; p < end; p++) {
    const bool crlf = *p == '\r' && p + 1 < end && p[1] == '\n';
    if (*p != '\n' && *p != '\t' && !crlf) continue;
    AppendShowable(shown, run, p);
    if (!crlf) shown += static_cast<char>(*p);
    run = p + 1;
  }
  AppendShowable(shown, run, end);
  return shown;
}
