/*
 * Calls GetVersionExA on the first call only and caches the result in two statics; a failed call
 * is cached as platform 0, so every later answer is 0 as well.
 */
#include "support/os_version.h"

#include <windows.h>

int NtMajorVersion() {
  static int platformId = -1;  // -1: not asked yet
  static int majorVersion = 0;
  if (platformId == -1) {
    OSVERSIONINFOA info;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info)) {
      platformId = int(info.dwPlatformId);
      majorVersion = int(info.dwMajorVersion);
    } else {
      platformId = 0;
    }
  }
  return platformId == VER_PLATFORM_WIN32_NT ? majorVersion : 0;
}
