#include "app/overwrite.h"

// No short aliases here.
bool ResolveShortNameClash(const char*, const char16_t*) {
  return false;
}
