/*
 * Windows local-time shifts through the system conversion calls; when a call fails, the input
 * comes back unchanged.
 */
#include <windows.h>

#include "fs/archive_time.h"
#include "fs/win32_names.h"

FileTime FileTimeToLocal(FileTime utc) {
  FILETIME in = ToFiletime(utc), out;
  return FileTimeToLocalFileTime(&in, &out) ? FromFiletime(out) : utc;
}

FileTime LocalToFileTime(FileTime local) {
  FILETIME in = ToFiletime(local), out;
  return LocalFileTimeToFileTime(&in, &out) ? FromFiletime(out) : local;
}
