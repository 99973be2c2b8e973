// The destination check on the real system: folders created, entered and
// probed by the system's calls, elevation through the shell.
#pragma once

#include "sfx/access_check.h"

// `dialog` (HWND) owns the messages and the elevation prompt.
AccessResult CheckDestinationAccess(void* dialog, const char* destination);
