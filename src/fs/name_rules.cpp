#include "fs/name_rules.h"

#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/dbcs.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

const char InvalidNameChars[] = "?*<>|\"";

template <typename Char>
bool IsDotDotSegment(const Char* p) {
  return IsPathSeparator(p[0]) && p[1] == '.' && p[2] == '.' && IsPathSeparator(p[3]);
}

// The start of the network path's remainder after "\\server\share\", or
// `path` itself when it is no complete network prefix.
template <typename Char>
const Char* SkipServerAndShare(const Char* path) {
  if (path[0] != '\\' || path[1] != '\\') return path;
  const Char* p = path + 2;
  while (*p != 0 && *p != '\\') p++;
  if (*p == 0) return path;
  p++;
  while (*p != 0 && *p != '\\') p++;
  return *p == 0 ? path : p + 1;
}

// Both widths share one walk: the wide form also applies the network rule
// right after a drive prefix, within the same pass.
template <typename Char>
const Char* SafeStart(const Char* path, bool networkAfterDrive) {
  const Char* start = path;
  for (const Char* p = path; *p != 0; p++) {
    if (IsDotDotSegment(p)) start = p + 4;
  }
  while (*start != 0) {
    const Char* s = start;
    if (start[1] == ':') {
      s += 2;
      if (networkAfterDrive) s = SkipServerAndShare(s);
    } else {
      s = SkipServerAndShare(s);
    }
    for (const Char* q = s; *q != 0 && (IsPathSeparator(*q) || *q == '.'); q++) {
      if (IsPathSeparator(*q)) s = q + 1;
    }
    if (s == start) break;
    start = s;
  }
  return start;
}

template <typename Char>
const Char* FinishSafePath(const Char* path, const Char* start, Char* out) {
  if (start[0] == '.' && start[1] == '.' && start[2] == 0) start += 2;
  if (out == nullptr) return start;
  // Copying forward is safe when out is path itself: start never lies
  // before it.
  size_t i = 0;
  for (; i < NameBufferSize - 1 && start[i] != 0; i++) out[i] = start[i];
  out[i] = 0;
  return out == path ? out : start;
}

// A control character (C0, DEL or C1) or one that Windows refuses in a
// name: the same set that creating a file below the write root refuses.
bool IsRefusedChar(const char* p) {
  const uint8_t c = static_cast<uint8_t>(*p);
  return c < 32 || c == 0x7F || StrChr(InvalidNameChars, static_cast<char>(c)) != nullptr ||
         C1ControlLength(p) != 0;
}

}  // namespace

uint32_t SplitVersionSuffix(char* narrow, char16_t* wide, bool cut) {
  uint32_t version = 0;
  char* mark = StrRChrPath(narrow, ';');
  if (mark != nullptr) {
    version = ParseDecimal(mark + 1);
    if (cut) *mark = 0;
  }
  if (wide != nullptr) {
    char16_t* wideMark = WStrRChr(wide, u';');
    if (wideMark != nullptr) {
      if (version == 0) version = ParseDecimalW(wideMark + 1);
      if (cut) *wideMark = 0;
    }
  }
  return version;
}

const char* SafeRelativePath(const char* path, char* out) {
  return FinishSafePath(path, SafeStart(path, false), out);
}

const char16_t* SafeRelativePathW(const char16_t* path, char16_t* out) {
  return FinishSafePath(path, SafeStart(path, true), out);
}

bool IsValidName(const char* name) {
  if (name[0] == 0) return false;
  bool valid = true;
  ForEachChar(name, [&](const char* p) {
    uint8_t c = static_cast<uint8_t>(*p);
    if ((c == ':' && p - name >= 2) || IsRefusedChar(p) || (c == ' ' && IsPathSeparator(p[1]))) valid = false;
    return valid;
  });
  return valid;
}

void FixInvalidName(char* name, bool full) {
  for (char* p = name; *p != 0; p = StepChar(p)) {
    uint8_t c = static_cast<uint8_t>(*p);
    bool invalid = full ? IsRefusedChar(p) : (c == '?' || c == '*');
    // A control of several bytes becomes one '_', as a one-byte one does.
    const size_t c1Length = full ? C1ControlLength(p) : 0;
    if (c1Length > 1) MemMove(p + 1, p + c1Length, StrLen(p + c1Length) + 1);
    if (invalid || (c == ':' && p - name >= 2) || (c == ' ' && IsPathSeparator(p[1]))) *p = '_';
  }
}
