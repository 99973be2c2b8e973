/*
 * Takes the full path from GetFullPathNameA, falling back to a copy of path when that fails or
 * does not fit.
 */
#include <windows.h>

#include "fs/path_parts.h"

void FullPathName(const char* path, char* out) {
  char full[NameBufferSize];
  char* namePart = nullptr;
  DWORD length = GetFullPathNameA(path, sizeof full, full, &namePart);
  if (length != 0 && length < sizeof full) {
    StrCopyZ(out, full, NameBufferSize);
  } else if (out != path) {
    StrCopyZ(out, path, NameBufferSize);
  }
}
