/*
 * Builds pieces of JSON text. JsonString reads UTF-16 into code points, joining surrogate pairs,
 * and writes each one through AppendCodePoint as an escape or as UTF-8. The key, number and
 * boolean helpers return plain fragments that the caller joins.
 */
#include "moq/cli_json.h"

#include <cinttypes>
#include <cstdio>

#include "support/utf8.h"

namespace {

const uint32_t ReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// C0 controls must be escaped in JSON; DEL and the C1 controls may stay,
// but a terminal showing the output could take them as commands.
bool NeedsEscape(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

void AppendCodePoint(std::string& out, uint32_t cp) {
  switch (cp) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (NeedsEscape(cp)) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(cp));
    out += escape;
    return;
  }
  uint8_t bytes[4];
  const size_t length = Utf8EncodeChar(cp, bytes);
  out.append(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace

std::string JsonString(const std::u16string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); i++) {
    uint32_t cp = text[i];
    if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      i++;
    } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
      cp = ReplacementCharacter;
    }
    AppendCodePoint(out, cp);
  }
  return out + "\"";
}

std::string JsonKey(const char* name) {
  std::string key = "\"";
  // The name is copied without escaping, so callers pass fixed keys with no quote or backslash.
  key += name;
  return key + "\": ";
}

std::string JsonNumber(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }
