/*
 * Windows versions, built on GetLastError, SetLastError and ExitProcess.
 */
#include <windows.h>

#include "report/errors.h"

uint32_t LastSystemError() {
  return GetLastError();
}

void SetLastSystemError(uint32_t value) {
  SetLastError(value);
}

void EndProcess(int32_t code) {
  ExitProcess(static_cast<UINT>(code));
}
