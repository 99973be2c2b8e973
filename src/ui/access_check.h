// Before anything is extracted the destination must prove writable. When it
// is not, and the system refused access, the installer starts an elevated
// copy of itself for the same destination and steps aside.
#pragma once

enum class AccessResult {
  Writable,   // the destination is the current folder and can be written
  Restarted,  // an elevated copy took over (Install().elevatedProcess)
  Refused,    // the user was told the folder is not accessible
};

// Creates the destination's folders, makes it the current folder and
// writes a probe file there. `dialog` (HWND) owns the messages.
AccessResult CheckDestinationAccess(void* dialog, const char* destination);
