/*
 * Win32 forms of the folder and attribute routines. Each routine first refuses a name whose path
 * passes a link (LinkOnTheWay). It then calls the wide API when the pair asks for it, and the ANSI
 * one otherwise.
 */
#include <windows.h>

#include "fs/folders.h"
#include "fs/os_file.h"
#include "fs/win32_names.h"

CreateFolderResult CreateFolder(const NamePair& folder, uint32_t attributes) {
  if (LinkOnTheWay(folder)) return CreateFolderResult::Failed;
  BOOL created = folder.UseWide() ? CreateDirectoryW(AsWide(folder.wide), nullptr)
                                  : CreateDirectoryA(folder.narrow, nullptr);
  if (created) {
    SetAttributes(folder, attributes);
    return CreateFolderResult::Created;
  }
  DWORD error = GetLastError();
  // Only a missing file or path maps to PathMissing, meaning a folder on the way must be made
  // first.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
             ? CreateFolderResult::PathMissing
             : CreateFolderResult::Failed;
}

// Below the write root a link reports as a file of its own, never as the
// folder it may lead to, so nothing is created through it.
uint32_t GetAttributes(const NamePair& name) {
  if (LinkOnTheWay(name)) return InvalidAttributes;
  DWORD attributes = name.UseWide() ? GetFileAttributesW(AsWide(name.wide)) : GetFileAttributesA(name.narrow);
  // A reparse point below the write root loses its directory bit. Callers therefore see a file and
  // create nothing through it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      BelowWriteRoot(name))
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
  return attributes;
}

bool SetAttributes(const NamePair& name, uint32_t attributes) {
  if (LinkOnTheWay(name)) return false;
  return (name.UseWide() ? SetFileAttributesW(AsWide(name.wide), attributes)
                         : SetFileAttributesA(name.narrow, attributes)) != 0;
}

bool DeleteFileByName(const NamePair& file) {
  return OsDeleteFile(file);
}

bool RenameByName(const NamePair& from, const NamePair& to) {
  if (LinkOnTheWay(from) || LinkOnTheWay(to)) return false;
  if (from.UseWide() && to.UseWide()) return MoveFileW(AsWide(from.wide), AsWide(to.wide)) != 0;
  // If either side lacks a wide name, both go through MoveFileA on the narrow names.
  return MoveFileA(from.narrow, to.narrow) != 0;
}
