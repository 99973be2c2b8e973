// A name on its way to the file system: the narrow ANSI form, always present
// and the one that messages show, and an optional UTF-16 form that the wide
// system calls take. The pair only points at buffers owned elsewhere.
#pragma once

#include "support/os_version.h"
#include "support/strings.h"

struct NamePair {
  const char* narrow = nullptr;
  const char16_t* wide = nullptr;  // null or empty: no wide form

  NamePair() = default;
  NamePair(const char* narrowName, const char16_t* wideName = nullptr) : narrow(narrowName), wide(wideName) {}

  bool HasWide() const { return !WStrAbsent(wide); }
  // The choice every file-system call makes: the wide call on an NT-family
  // system when a wide name exists, else the narrow call.
  bool UseWide() const { return HasWide() && NtMajorVersion() != 0; }
};
