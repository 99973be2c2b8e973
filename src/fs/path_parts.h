// How the system takes paths apart and puts them together. Narrow strings
// are in the ANSI code page and are stepped character by character where a
// double-byte character could hide a separator; both '\' and '/' separate,
// unless a rule names the backslash alone; ':' as second character marks a
// drive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/dbcs.h"
#include "support/strings.h"

// The next character of a narrow path: by characters in a multi-byte code
// page, by bytes otherwise.
inline const char* StepChar(const char* p) {
  return Dbcs().multiByte ? NextChar(p) : p + 1;
}
inline char* StepChar(char* p) {
  return Dbcs().multiByte ? NextChar(p) : p + 1;
}

// Scans a narrow path character by character; `visit` returns false to stop.
template <typename Visit>
void ForEachChar(const char* path, Visit visit) {
  for (const char* p = path; *p != 0; p = StepChar(p)) {
    if (!visit(p)) return;
  }
}

inline bool IsPathSeparator(uint32_t c) {
  return c == '\\' || c == '/';
}

// Just after the last separator; after "X:" when there is none; else path.
const char* NamePart(const char* path);
char* NamePart(char* path);
const char16_t* NamePartW(const char16_t* path);
char16_t* NamePartW(char16_t* path);
// The last character, or the terminator of an empty path.
const char* LastChar(const char* path);
const char16_t* LastCharW(const char16_t* path);
// The last '.' in the name part, or null.
const char* ExtensionPos(const char* path);
char* ExtensionPos(char* path);
// `ext` without its dot, compared without regard to case.
bool HasExtension(const char* path, const char* ext);
// The path up to its name part (keeping a trailing separator or "X:"), cut
// to size - 1 bytes and always terminated.
void DirectoryPart(const char* path, char* buf, size_t size);
// Cuts the name part in place, and the separator before it unless that
// separator is a root: "C:/dir/name" -> "C:/dir", "C:/name" -> "C:/",
// "/name" -> "/", "name" -> "".
void RemoveNamePart(char* path);
// Appends '\' to a path that is empty or does not end with one, within
// `size` bytes: the installer's paths are Windows paths on every platform.
void AddTrailingBackslash(char* path, size_t size);
// Every '/' becomes '\', in place when buf is null or path; otherwise into
// buf, which becomes empty when path does not fit in size bytes.
void ToBackslashes(char* path, char* buf, size_t size);
bool HasDriveLetter(const char* path);
// "X:\" for a drive path, "\\server\share\" for a network path (or the whole
// path when the share ends it), else empty. `root` holds NameBufferSize.
void GetPathRoot(const char* path, char* root);
// The full path of `path` (NameBufferSize in `out`); on failure a copy of
// `path`.
void FullPathName(const char* path, char* out);
