#include "moq/cli_text.h"

#include <cstdio>
#include <cstring>

#include "support/utf8.h"

namespace {

// Characters a terminal may act on instead of showing them: C1 controls,
// which terminals may take as the start of a control sequence, and the
// bidirectional overrides and isolates, which reorder what follows them on
// the screen so that one name can pass for another ("exe.txt" shown for
// "txt.exe").
bool IsHiddenControl(uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendEscape(std::string& shown, const char* format, uint32_t value) {
  char escape[12];
  std::snprintf(escape, sizeof escape, format, static_cast<unsigned>(value));
  shown += escape;
}

// Bytes 0x80..0x9F outside a UTF-8 sequence are C1 controls to a terminal
// in an 8-bit mode; other bytes beyond ASCII that are no UTF-8 (text in a
// legacy code page) show as the terminal sees fit.
void AppendShowable(std::string& shown, const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    uint32_t cp = 0;
    const size_t length = *p >= 0x80 ? Utf8DecodeChar(p, static_cast<size_t>(end - p), &cp) : 0;
    // An overlong form is no character: its bytes are shown one by one.
    if (length > 0 && Utf8IsStrict(cp, length)) {
      if (IsHiddenControl(cp))
        AppendEscape(shown, "\\u%04x", cp);
      else
        shown.append(reinterpret_cast<const char*>(p), length);
      p += length;
      continue;
    }
    if (*p < 0x20 || *p == 0x7F || (*p >= 0x80 && *p <= 0x9F))
      AppendEscape(shown, "\\x%02x", *p);
    else
      shown += static_cast<char>(*p);
    p++;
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
