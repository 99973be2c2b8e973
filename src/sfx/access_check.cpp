#include "sfx/access_check.h"

AccessResult DecideDestinationAccess(AccessCheckHost& host, const char* destination, AccessCheckMode mode) {
  // A failure to create the folders is not final: they may exist already,
  // and entering them tells.
  bool denied = host.CreateFolders(destination) == AccessStep::Denied;
  AccessStep step = host.EnterFolder(destination);
  if (step == AccessStep::Done && mode.accessControl && !mode.elevated) step = host.WriteProbeFile();
  if (step == AccessStep::Done) return AccessResult::Writable;
  denied = denied || step == AccessStep::Denied;

  if (denied && !mode.elevated && host.RestartElevated(destination)) return AccessResult::Restarted;
  host.ReportNotAccessible(destination);
  return AccessResult::Refused;
}
