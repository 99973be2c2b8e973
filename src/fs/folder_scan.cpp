/*
 * Runs folder searches through OsFindFirst and OsFindNext and turns each hit into a FoundEntry
 * that holds both path forms and the times. FindOne builds the full path by putting the found name
 * in place of the search's name part. FindSingle takes one step for a name without wildcards and
 * closes the handle at once. DirectoryScan keeps its handle across Next calls, uses firstCall to
 * choose between starting and continuing, and skips "." and "..". SetMask and the destructor close
 * any search still open.
 */
#include "fs/folder_scan.h"

#include "format/file_attributes.h"
#include "fs/name_masks.h"
#include "fs/os_find.h"
#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/os_version.h"

FindHandle FindOne(FindHandle handle, const NamePair& search, FoundEntry& record) {
  // The search runs in the form the system's calls take (wide on the NT
  // family); the other form of the found path is its conversion.
  bool useWide = NtMajorVersion() != 0;
  // Only the buffer for the form in use is filled; the other stays empty.
  char16_t searchWide[NameBufferSize] = {};
  char searchNarrow[NameBufferSize] = {};
  if (useWide) {
    if (search.HasWide())
      WStrCopyZ(searchWide, search.wide, NameBufferSize);
    else if (!NarrowToWide(search.narrow ? search.narrow : "", searchWide, NameBufferSize))
      searchWide[0] = 0;
  } else {
    if (search.narrow != nullptr && search.narrow[0] != 0)
      StrCopyZ(searchNarrow, search.narrow, sizeof searchNarrow);
    else if (!WideToNarrow(WStrOrEmpty(search.wide), searchNarrow, sizeof searchNarrow))
      searchNarrow[sizeof searchNarrow - 1] = 0;
  }

  OsFoundData found;
  // Cleared before each step so that a flag from an earlier step is not read as this one's.
  record.error = false;
  // A failed continuation returns InvalidFindHandle, but the old handle still belongs to the
  // caller: Next closes it.
  if (handle == InvalidFindHandle)
    handle = OsFindFirst(useWide, searchNarrow, searchWide, found, record.error);
  else if (!OsFindNext(handle, useWide, found, record.error))
    handle = InvalidFindHandle;
  if (handle == InvalidFindHandle) return InvalidFindHandle;

  if (useWide) {
    // The found name overwrites the search's name part in the local copy, so the record gets the
    // searched folder joined to the found name.
    char16_t* namePart = NamePartW(searchWide);
    // Only the room left after the folder part is offered, so a long name is cut short instead of
    // overrunning the buffer.
    WStrCopyZ(namePart, found.wideName, NameBufferSize - static_cast<size_t>(namePart - searchWide));
    WStrCopyZ(record.widePath, searchWide, NameBufferSize);
    if (!WideToNarrow(searchWide, record.narrowPath, sizeof record.narrowPath))
      record.narrowPath[sizeof record.narrowPath - 1] = 0;
  } else {
    char* namePart = NamePart(searchNarrow);
    StrCopyZ(namePart, found.narrowName, sizeof searchNarrow - static_cast<size_t>(namePart - searchNarrow));
    StrCopyZ(record.narrowPath, searchNarrow, sizeof record.narrowPath);
    if (!NarrowToWide(searchNarrow, record.widePath, NameBufferSize)) record.widePath[0] = 0;
  }
  record.size = found.size;
  record.attributes = found.attributes;
  StrCopyZ(record.shortName, found.shortName, sizeof record.shortName);
  // The raw UTC times are kept so that SetRawTimes can put them back unchanged.
  record.rawCreation = found.creation;
  record.rawAccess = found.access;
  record.rawWrite = found.write;
  FileTimeToArchiveTime(found.write, record.mtime);
  FileTimeToArchiveTime(found.creation, record.ctime);
  FileTimeToArchiveTime(found.access, record.atime);
  record.dosTime = ArchiveTimeToDos(record.mtime);
  // Keeps the FoundEntry rule that widePath is empty for a plain ASCII path.
  if (IsPlainAscii(record.narrowPath) && IsPlainAsciiW(record.widePath)) record.widePath[0] = 0;
  return handle;
}

void CloseFind(FindHandle handle) {
  if (handle != InvalidFindHandle) OsFindClose(handle);
}

bool FindSingle(const NamePair& name, FoundEntry& record) {
  record.error = false;
  // The error stays false here, so a caller can tell a wildcard name apart from a failed search.
  if (HasWildcards(name)) return false;
  FindHandle handle = FindOne(InvalidFindHandle, name, record);
  if (handle == InvalidFindHandle) return false;
  // One step is all that is needed, so the handle is closed at once.
  CloseFind(handle);
  record.isDirectory = (record.attributes & DirectoryAttribute) != 0;
  return true;
}

DirectoryScan::~DirectoryScan() {
  CloseFind(searchHandle);
}

void DirectoryScan::SetMask(const NamePair& mask) {
  CloseFind(searchHandle);
  searchHandle = InvalidFindHandle;
  StrCopyZ(narrowMask, mask.narrow ? mask.narrow : "", sizeof narrowMask);
  if (mask.HasWide())
    WStrCopyZ(wideMask, mask.wide, NameBufferSize);
  else if (!NarrowToWide(narrowMask, wideMask, NameBufferSize))
    wideMask[0] = 0;
  // The next call to Next starts a new search with this mask.
  firstCall = true;
}

bool DirectoryScan::Next(FoundEntry& record) {
  record.error = false;
  // A mask that was never set finds nothing.
  if (narrowMask[0] == 0) return false;
  // Once a listing has ended, later calls return false without searching again.
  if (!firstCall && searchHandle == InvalidFindHandle) return false;
  for (;;) {
    FindHandle handle =
        FindOne(firstCall ? InvalidFindHandle : searchHandle, NamePair(narrowMask, wideMask), record);
    if (handle == InvalidFindHandle) {
      // A failed continuation has ended the search on the system's side too.
      if (!firstCall) CloseFind(searchHandle);
      searchHandle = InvalidFindHandle;
      firstCall = false;
      return false;
    }
    firstCall = false;
    searchHandle = handle;
    record.isDirectory = (record.attributes & DirectoryAttribute) != 0;
    const char* name = NamePart(record.narrowPath);
    // "." and ".." send the loop round for another step.
    if (!StrEqual(name, ".") && !StrEqual(name, "..")) return true;
  }
}
