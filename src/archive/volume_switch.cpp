// Volume sets are not read yet: every switch finds no next volume, which
// the callers already handle (the entry ends, the run raises a warning).
#include "archive/volume_switch.h"

#include "app/errors.h"
#include "app/hooks.h"
#include "app/messages.h"

bool OpenNextVolume(ArchiveReader& reader, DataPipe* pipe, char command) {
  ReportError(LoadText(MsgVolumeAbsent));
  return false;
}
