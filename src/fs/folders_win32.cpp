#include <windows.h>

#include "fs/folders.h"
#include "fs/os_file.h"
#include "fs/win32_names.h"

CreateFolderResult CreateFolder(const char* narrow, const char16_t* wide, uint32_t attributes) {
  NamePair name(narrow, wide);
  if (LinkOnTheWay(name)) return CreateFolderResult::Failed;
  BOOL created = name.UseWide() ? CreateDirectoryW(AsWide(wide), nullptr)
                                : CreateDirectoryA(narrow, nullptr);
  if (created) {
    SetAttributes(narrow, wide, attributes);
    return CreateFolderResult::Created;
  }
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
             ? CreateFolderResult::PathMissing
             : CreateFolderResult::Failed;
}

// Below the write root a link reports as a file of its own, never as the
// folder it may lead to, so nothing is created through it.
uint32_t GetAttributes(const char* narrow, const char16_t* wide) {
  NamePair name(narrow, wide);
  if (LinkOnTheWay(name)) return InvalidAttributes;
  DWORD attributes = name.UseWide() ? GetFileAttributesW(AsWide(wide)) : GetFileAttributesA(narrow);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      BelowWriteRoot(name))
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
  return attributes;
}

bool SetAttributes(const char* narrow, const char16_t* wide, uint32_t attributes) {
  NamePair name(narrow, wide);
  if (LinkOnTheWay(name)) return false;
  return (name.UseWide() ? SetFileAttributesW(AsWide(wide), attributes)
                         : SetFileAttributesA(narrow, attributes)) != 0;
}

bool DeleteFileByName(const char* narrow, const char16_t* wide) {
  return OsDeleteFile(NamePair(narrow, wide));
}

bool RenameByName(const char* fromNarrow, const char16_t* fromWide, const char* toNarrow,
                  const char16_t* toWide) {
  NamePair from(fromNarrow, fromWide), to(toNarrow, toWide);
  if (LinkOnTheWay(from) || LinkOnTheWay(to)) return false;
  if (from.UseWide() && to.UseWide()) return MoveFileW(AsWide(fromWide), AsWide(toWide)) != 0;
  return MoveFileA(fromNarrow, toNarrow) != 0;
}

bool OsSetFolderTimes(const char* narrow, const FileTime* creation, const FileTime* access,
                      const FileTime* modification) {
  HANDLE folder = CreateFileA(narrow, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  bool done = OsSetFileTimes(reinterpret_cast<OsHandle>(folder), creation, access, modification);
  CloseHandle(folder);
  return done;
}
