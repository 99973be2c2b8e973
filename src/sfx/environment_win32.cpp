#include "sfx/environment.h"

#include <windows.h>

#include "support/strings.h"

bool SetEnvironmentValue(const char* name, const char* value) {
  return SetEnvironmentVariableA(name, value) != 0;
}

bool ExpandEnvironmentText(const char* src, char* dst, size_t size) {
  if (size == 0) return false;
  const DWORD needed = ExpandEnvironmentStringsA(src, dst, DWORD(size));
  if (needed != 0 && needed <= size) return true;
  // Too long (or failed): the text as written, cut, rather than a result the
  // system left undefined.
  StrCopyZ(dst, src, size);
  return false;
}
