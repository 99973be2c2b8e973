// Volume sets are not read yet: every switch finds no next volume, which
// the callers already handle (the entry ends, the run raises a warning).
#include "archive/volume_switch.h"

#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"

bool OpenNextVolume(ArchiveReader& reader, DataPipe* pipe, char command) {
  ReportError(LoadText(MsgVolumeAbsent));
  return false;
}
