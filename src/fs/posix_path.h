// Used by the *_posix.cpp files only: where a name leaves the system for a
// POSIX call. Inside the system the backslash stays a separator (archive
// names carry it); it becomes '/' here, after the safe-path rules have run
// on it, so no backslash is ever kept inside a file name where it could
// later be read as a way out of the destination.
#pragma once

#include <cstddef>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>

#include "fs/archive_time.h"

#include "support/name_pair.h"

// UTF-8 holds up to three bytes for each UTF-16 unit of a full name buffer.
constexpr size_t PosixPathSize = NameBufferSize * 3;

// The name to hand to the system: the wide form when the pair says so,
// converted to UTF-8, else the narrow form; every '\' turned into '/'.
// False when the name cannot be converted or is empty.
bool ToPosixPath(const NamePair& name, char (&out)[PosixPathSize]);

// A time for futimens/utimensat; null becomes UTIME_OMIT (left as it is).
timespec ToTimespec(const FileTime* value);

// The attributes Windows would report for a file of this kind and mode.
uint32_t AttributesOf(const struct stat& info);

// A time from the system's stat fields.
FileTime FromTimespec(const timespec& value);
