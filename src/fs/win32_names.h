// Used by the *_win32.cpp files only: the wide form of a name as the W calls
// take it (char16_t and wchar_t are both UTF-16 units on Windows).
#pragma once

#include <windows.h>

#include "support/name_pair.h"

inline const wchar_t* AsWide(const char16_t* s) {
  return reinterpret_cast<const wchar_t*>(s);
}
inline wchar_t* AsWide(char16_t* s) {
  return reinterpret_cast<wchar_t*>(s);
}

inline FILETIME ToFiletime(uint64_t value) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(value);
  result.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return result;
}

inline uint64_t FromFiletime(const FILETIME& value) {
  return (static_cast<uint64_t>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
}

// Below the write root (fs/write_root.h): whether a folder on the way from
// the root to the name's last part is a reparse point (a symbolic link or a
// junction), which the name must not pass through. Sets ERROR_ACCESS_DENIED
// when it is. Names outside the root have nothing on the way.
bool LinkOnTheWay(const NamePair& name);
// The name lies below the write root: a reparse point in its last place is
// taken as itself.
bool BelowWriteRoot(const NamePair& name);
