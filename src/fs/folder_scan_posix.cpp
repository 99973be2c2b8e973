#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/folder_scan.h"
#include "fs/name_masks.h"
#include "fs/os_find.h"
#include "fs/posix_path.h"
#include "support/charset.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

// A search in progress: a folder being read and the pattern its names must
// match, or, for a name without wildcards, nothing more to find.
struct PosixSearch {
  DIR* folder = nullptr;
  char folderPath[PosixPathSize] = {};  // with its trailing '/', or empty
  char pattern[PosixPathSize] = {};
};

bool IsMissing(int code) {
  return code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG;
}

// Fills `found` for `name` inside the search's folder. False when the name
// cannot be shown in the searched form or has vanished meanwhile.
bool Describe(const PosixSearch& search, const char* name, bool useWide, OsFoundData& found) {
  char path[PosixPathSize];
  StrCopyZ(path, search.folderPath, sizeof path);
  size_t used = StrLen(path);
  if (used + StrLen(name) >= sizeof path) return false;
  StrCopy(path + used, name);
  struct stat info;
  if (stat(path, &info) != 0 && lstat(path, &info) != 0) return false;
  found = OsFoundData();
  if (useWide) {
    if (!NarrowToWide(name, found.wideName, NameBufferSize)) return false;
  } else {
    if (StrLen(name) >= sizeof found.narrowName) return false;
    StrCopy(found.narrowName, name);
  }
  found.size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
  found.attributes = AttributesOf(info);
  found.write = FromTimespec(info.st_mtim);
  found.access = FromTimespec(info.st_atim);
  // No portable creation time: the modification time stands in for it.
  found.creation = found.write;
  return true;
}

bool ReadNext(PosixSearch& search, bool useWide, OsFoundData& found, bool& error) {
  if (search.folder == nullptr) return false;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(search.folder);
    if (entry == nullptr) {
      error = errno != 0;
      return false;
    }
    if (WildcardMatch(search.pattern, entry->d_name) && Describe(search, entry->d_name, useWide, found))
      return true;
  }
}

void EndSearch(PosixSearch* search) {
  if (search->folder != nullptr) closedir(search->folder);
  DeleteObject(search);
}

}  // namespace

FindHandle OsFindFirst(bool useWide, const char* narrow, const char16_t* wide, OsFoundData& found,
                       bool& error) {
  char path[PosixPathSize];
  if (!ToPosixPath(useWide ? NamePair("", wide) : NamePair(narrow), path)) return InvalidFindHandle;
  PosixSearch* search = NewObject<PosixSearch>();
  if (search == nullptr) {
    error = true;
    return InvalidFindHandle;
  }
  char* slash = StrRChr(path, '/');
  const char* pattern = slash ? slash + 1 : path;
  if (slash != nullptr) StrCopyZ(search->folderPath, path, static_cast<size_t>(slash - path) + 2);
  StrCopyZ(search->pattern, pattern, sizeof search->pattern);

  bool foundOne = false;
  if (search->pattern[0] == 0) {
    // A folder name with a trailing separator names no entry.
  } else if (!HasWildcards(search->pattern)) {
    foundOne = Describe(*search, search->pattern, useWide, found);
    if (!foundOne) error = !IsMissing(errno);
  } else {
    search->folder = opendir(search->folderPath[0] ? search->folderPath : ".");
    if (search->folder == nullptr)
      error = !IsMissing(errno);
    else
      foundOne = ReadNext(*search, useWide, found, error);
  }
  if (!foundOne) {
    EndSearch(search);
    return InvalidFindHandle;
  }
  return reinterpret_cast<FindHandle>(search);
}

bool OsFindNext(FindHandle handle, bool useWide, OsFoundData& found, bool& error) {
  return ReadNext(*reinterpret_cast<PosixSearch*>(handle), useWide, found, error);
}

void OsFindClose(FindHandle handle) {
  EndSearch(reinterpret_cast<PosixSearch*>(handle));
}
