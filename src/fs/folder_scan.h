// Folder listings: the entries that one name or one wildcard mask finds, in
// the form the system's calls take, with both forms of each found path.
#pragma once

#include <cstdint>

#include "fs/archive_time.h"
#include "support/name_pair.h"
#include "support/strings.h"

// One folder entry as found.
struct FoundEntry {
  char narrowPath[NameBufferSize] = {};
  // Empty when the path is plain ASCII.
  char16_t widePath[NameBufferSize] = {};
  uint64_t size = 0;
  uint32_t attributes = 0;
  uint32_t dosTime = 0;  // modification time, local
  bool isDirectory = false;
  ArchiveTime mtime, ctime, atime;  // local time
  char shortName[NameBufferSize] = {};  // the 8.3 alias, empty where none
  FileTime rawCreation = 0, rawAccess = 0, rawWrite = 0;  // UTC, as found
  // The last step failed for another reason than that nothing (more) was
  // found: access denied, a bad path.
  bool error = false;

  NamePair Path() const { return NamePair(narrowPath, widePath); }
};

using FindHandle = intptr_t;
constexpr FindHandle InvalidFindHandle = -1;

// One search step: starts a search without a handle, continues one with it.
// Returns the search handle, or InvalidFindHandle when the step failed.
FindHandle FindOne(FindHandle handle, const NamePair& search, FoundEntry& record);
void CloseFind(FindHandle handle);
// One name without wildcards: fills `record`; false when the name has
// wildcards or nothing is found (the record's error tells which).
bool FindSingle(const NamePair& name, FoundEntry& record);

// A folder listing in progress.
class DirectoryScan {
public:
  DirectoryScan() = default;
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;
  ~DirectoryScan();

  // The search path with a wildcard name part. The wide form is the mask's
  // own when it has one, else the conversion of the narrow one; a running
  // listing ends.
  void SetMask(const NamePair& mask);
  // The next entry, "." and ".." skipped; false at the end or on failure
  // (the record's error tells which).
  bool Next(FoundEntry& record);

  char narrowMask[NameBufferSize] = {};
  char16_t wideMask[NameBufferSize] = {};
  bool firstCall = true;
  FindHandle searchHandle = InvalidFindHandle;
};
