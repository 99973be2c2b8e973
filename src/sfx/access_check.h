// Before anything is extracted the destination must prove writable. When it
// is not, and the system refused access, the installer starts an elevated
// copy of itself for the same destination and steps aside. The steps are
// the system's (ui/access_check_win32.cpp); which of them run and what their
// outcome means is decided here, where it can be tested on every platform.
#pragma once

enum class AccessResult {
  Writable,   // the destination is the current folder and can be written
  Restarted,  // an elevated copy took over (Install().elevatedProcess)
  Refused,    // the user was told the folder is not accessible
};

// How one step of the check went. Only a refusal by the system (`Denied`)
// is a reason to ask for more rights; any other failure (a missing drive,
// a name the system rejects) would fail the elevated copy just the same.
enum class AccessStep {
  Done,
  Failed,
  Denied,
};

class AccessCheckHost {
public:
  // Creates the destination's missing folders.
  virtual AccessStep CreateFolders(const char* destination) = 0;
  // Makes the destination the current folder.
  virtual AccessStep EnterFolder(const char* destination) = 0;
  // Writes and removes a file in the current folder: the only sure test on
  // systems with access control, where entering a folder needs no right to
  // write in it.
  virtual AccessStep WriteProbeFile() = 0;
  // Starts an elevated copy for `destination`; false when it could not be
  // started (the user refused the elevation, or the system has none).
  virtual bool RestartElevated(const char* destination) = 0;
  // Tells the user that the destination cannot be written.
  virtual void ReportNotAccessible(const char* destination) = 0;

protected:
  ~AccessCheckHost() = default;
};

struct AccessCheckMode {
  // The system controls access to files, so a probe file is written.
  bool accessControl = true;
  // This instance is the elevated copy (-el): it has all the rights it can
  // get, so it neither probes nor restarts again (which would loop).
  bool elevated = false;
};

// Runs the check through `host`.
AccessResult DecideDestinationAccess(AccessCheckHost& host, const char* destination, AccessCheckMode mode);
