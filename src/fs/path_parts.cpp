/*
 * Splits narrow and wide paths into folder, name, extension and root, and rewrites separators.
 * Narrow functions advance with ForEachChar or StepChar, so a double-byte character whose trail
 * byte equals '\' or '/' is not taken for a separator; wide ones advance by code units.
 * DirectoryPart, RemoveNamePart and ExtensionPos all find the end of the folder part through
 * NamePart.
 */
#include "fs/path_parts.h"

#include "support/charset.h"
#include "support/memory.h"

namespace {

bool IsLeadByte(char c) {
  return Dbcs().multiByte && Dbcs().leadByte[static_cast<uint8_t>(c)];
}

}  // namespace

const char* NamePart(const char* path) {
  const char* name = path;
  ForEachChar(path, [&](const char* p) {
    if (IsPathSeparator(static_cast<uint8_t>(*p))) name = p + 1;
    return true;
  });
  // Only a path without separators loses a leading "X:", so "C:name" gives "name"; the lead-byte
  // check keeps a double-byte first character from reading as a drive.
  if (name == path && path[0] != 0 && !IsLeadByte(path[0]) && path[1] == ':') name = path + 2;
  return name;
}

char* NamePart(char* path) {
  return const_cast<char*>(NamePart(static_cast<const char*>(path)));
}

const char16_t* NamePartW(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p != 0; p++) {
    if (IsPathSeparator(*p)) name = p + 1;
  }
  if (name == path && path[0] != 0 && path[1] == u':') name = path + 2;
  return name;
}

char16_t* NamePartW(char16_t* path) {
  return const_cast<char16_t*>(NamePartW(static_cast<const char16_t*>(path)));
}

const char* LastChar(const char* path) {
  const char* last = path;
  ForEachChar(path, [&](const char* p) {
    last = p;
    return true;
  });
  return last;
}

const char16_t* LastCharW(const char16_t* path) {
  size_t length = WStrLen(path);
  return length == 0 ? path : path + length - 1;
}

// Only the name part is searched, so "dir.v2\readme" gives null, and the last dot wins: "a.tar.gz"
// gives ".gz".
const char* ExtensionPos(const char* path) {
  const char* dot = nullptr;
  ForEachChar(NamePart(path), [&](const char* p) {
    if (*p == '.') dot = p;
    return true;
  });
  return dot;
}

char* ExtensionPos(char* path) {
  return const_cast<char*>(ExtensionPos(static_cast<const char*>(path)));
}

bool HasExtension(const char* path, const char* ext) {
  const char* dot = ExtensionPos(path);
  return dot != nullptr && StrCompareNoCase(dot + 1, ext) == 0;
}

void DirectoryPart(const char* path, char* buf, size_t size) {
  if (size == 0) return;
  size_t length = static_cast<size_t>(NamePart(path) - path);
  // With size 5, "C:\dir\file" has a folder length of 7, cut to 4, giving "C:\d".
  if (length > size - 1) length = size - 1;
  MemCopy(buf, path, length);
  buf[length] = 0;
}

void RemoveNamePart(char* path) {
  char* name = NamePart(path);
  if (name == path) {
    path[0] = 0;
    return;
  }
  char* before = name - 1;
  // "C:/name" and "/name" keep their separator as a root, and "C:name" is cut after the ':',
  // leaving "C:".
  bool isRoot = *before == ':' || before == path || (before == path + 2 && path[1] == ':');
  *(isRoot ? name : before) = 0;
}

void AddTrailingBackslash(char* path, size_t size) {
  const size_t length = StrLen(path);
  // LastChar keeps a trail byte equal to '\' from counting; when length + 2 exceeds size nothing
  // is appended.
  if (length != 0 && *LastChar(path) == '\\') return;
  if (length + 1 < size) StrCat(path, "\\");
}

void ToBackslashes(char* path, char* buf, size_t size) {
  if (buf != nullptr && buf != path) {
    if (StrLen(path) >= size) {
      if (size > 0) buf[0] = 0;
      return;
    }
    StrCopy(buf, path);
    path = buf;
  }
  for (char* p = path; *p != 0; p = StepChar(p)) {
    if (*p == '/') *p = '\\';
  }
}

bool HasDriveLetter(const char* path) {
  if (path[0] == 0) return false;
  char upper = UpperNameChar(path[0]);
  return upper >= 'A' && upper <= 'Z' && path[1] == ':';
}

void GetPathRoot(const char* path, char* root) {
  root[0] = 0;
  if (HasDriveLetter(path)) {
    root[0] = path[0];
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    return;
  }
  if (path[0] != '\\' || path[1] != '\\') return;
  const char* serverEnd = StrChrPath(path + 2, '\\');
  if (serverEnd == nullptr) return;
  const char* shareEnd = StrChrPath(serverEnd + 1, '\\');
  // "\\srv\share\dir" gives "\\srv\share\"; "\\srv" without a second separator gives an empty
  // root.
  size_t length = shareEnd ? static_cast<size_t>(shareEnd - path) + 1 : StrLen(path);
  StrCopyZ(root, path, length + 1 < NameBufferSize ? length + 1 : NameBufferSize);
}
