/*
 * The Windows clock: GetTickCount's milliseconds since the system started.
 */
#include <windows.h>

#include <cstdint>

uint32_t SystemTickCount() {
  return GetTickCount();
}
