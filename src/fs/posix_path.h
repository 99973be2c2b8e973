// Used by the *_posix.cpp files only: where a name leaves the system for a
// POSIX call. Inside the system the backslash stays a separator (archive
// names carry it); it becomes '/' here, after the safe-path rules have run
// on it, so no backslash is ever kept inside a file name where it could
// later be read as a way out of the destination.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>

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

// The mode that gives a file of mode `mode` the attributes: read-only maps
// to the write bits, and taking it away gives back the owner's write bit
// (and what the umask allows); the other attributes have no counterpart.
mode_t ModeForAttributes(mode_t mode, uint32_t attributes);

// A time from the system's stat fields.
FileTime FromTimespec(const timespec& value);

// A name as the *at calls take it: `folder` holds `leaf`. Outside the write
// root (fs/write_root.h) the folder is the current one and the leaf the
// whole path, as a plain call would take it. Below the root the folder was
// reached from the root one step at a time without following a link, and
// `confined` tells the caller to take a link in the leaf as itself.
class PosixTarget {
public:
  PosixTarget() = default;
  PosixTarget(const PosixTarget&) = delete;
  PosixTarget& operator=(const PosixTarget&) = delete;
  ~PosixTarget();

  int folder = AT_FDCWD;
  const char* leaf = path;
  bool confined = false;
  char path[PosixPathSize] = {};
  // The slot of a folder kept open across names, which the target borrows
  // rather than owns; -1 when the target closes its folder itself.
  int keptSlot = -1;
};

// False, with errno set, when the name cannot be converted, or a folder on
// the way below the root is missing (ENOENT), not a folder (ENOTDIR), a link
// (ELOOP) or "..".
bool ResolvePosixTarget(const NamePair& name, PosixTarget& target);
// A folder kept open after a walk may since have been removed (and made
// anew) by someone else: a call that failed with ENOENT on it forgets it
// and walks again. True when the target was walked again and the call is
// worth one more try.
bool WalkAgainIfFolderGone(const NamePair& name, PosixTarget& target);
// Forgets the kept folders at and below the target's name, after a move
// that may have taken a folder away from it.
void ForgetVerifiedFoldersAt(const PosixTarget& target);
// fstatat that takes a link in a confined leaf as itself.
bool StatTarget(const PosixTarget& target, struct stat& info);
// A last part below the root that no new file or folder may take: one with
// a control character, which Windows refuses too and which would garble a
// terminal that lists it. Sets errno (EINVAL) when refused.
bool RefusedLeaf(const PosixTarget& target);
