#include "support/os_version.h"

// POSIX file systems take any name, and our wide names convert to UTF-8
// without loss, so this platform behaves as a current NT system would.
int NtMajorVersion() {
  return 10;
}
