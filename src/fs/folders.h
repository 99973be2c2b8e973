// Folders, attributes and existence tests by name. Every routine takes the
// name as a pair (the narrow form and an optional wide one), and reports by
// its result only: the callers decide what to say.
#pragma once

#include <cstdint>

#include "format/file_attributes.h"
#include "fs/archive_time.h"
#include "support/name_pair.h"

constexpr uint32_t InvalidAttributes = 0xFFFFFFFF;

enum class CreateFolderResult : int32_t {
  Created = 0,
  Failed = 1,
  // A folder on the way is missing.
  PathMissing = 2,
};

// Creates one folder and gives it `attributes`.
CreateFolderResult CreateFolder(const NamePair& folder, uint32_t attributes);

// Creates every folder along the path, breaking it at backslashes only. With
// `forFile` the last component is a file name and is not created. True only
// when every creation attempted succeeded, so a folder that already exists,
// or a drive prefix, makes it false: callers that need the reason read the
// system's last error right after the call.
bool CreateFolderChain(const NamePair& path, bool forFile);

// InvalidAttributes when the name cannot be queried.
uint32_t GetAttributes(const NamePair& name);
bool SetAttributes(const NamePair& name, uint32_t attributes);
inline bool ClearAttributes(const NamePair& name) {
  return SetAttributes(name, 0);
}
inline bool Exists(const NamePair& name) {
  return GetAttributes(name) != InvalidAttributes;
}
inline bool IsDirectoryAttr(uint32_t attributes) {
  return attributes != InvalidAttributes && (attributes & DirectoryAttribute) != 0;
}
bool DeleteFileByName(const NamePair& file);
// Moves a file or folder to a new name in the same file system.
bool RenameByName(const NamePair& from, const NamePair& to);

// Sets the times of an existing folder; absent times
// (null or year 0) stay. A read-only folder is made writable for the change
// and read-only again afterwards, whether or not the change worked. Only on
// NT-family systems, as the older ones cannot open a folder for it.
void SetFolderTimes(const NamePair& folder, const ArchiveTime* mtime, const ArchiveTime* ctime,
                    const ArchiveTime* atime);

// The platform's share of SetFolderTimes: opens the folder and sets the
// present times. False when the folder could not be opened.
bool OsSetFolderTimes(const NamePair& folder, const FileTime* creation, const FileTime* access,
                      const FileTime* modification);
