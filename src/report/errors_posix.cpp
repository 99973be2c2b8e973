/*
 * POSIX versions: errno is the last-error value, and EndProcess flushes stdio before exiting.
 */
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "report/errors.h"

uint32_t LastSystemError() {
  return static_cast<uint32_t>(errno);
}

void SetLastSystemError(uint32_t value) {
  errno = static_cast<int>(value);
}

void EndProcess(int32_t code) {
  fflush(nullptr);
  _exit(code);
}
