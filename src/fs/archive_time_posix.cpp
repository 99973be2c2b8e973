#include <ctime>

#include "fs/archive_time.h"

namespace {

// The offset east of UTC right now, in 100 ns units: like the system calls it
// stands in for, it is applied whatever date is being converted.
int64_t CurrentOffsetUnits() {
  time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * 10000000;
}

}  // namespace

FileTime FileTimeToLocal(FileTime utc) {
  return utc + static_cast<uint64_t>(CurrentOffsetUnits());
}

FileTime LocalToFileTime(FileTime local) {
  return local - static_cast<uint64_t>(CurrentOffsetUnits());
}
