#include <windows.h>

#include "fs/folders.h"
#include "fs/os_file.h"
#include "fs/win32_names.h"

namespace {

HANDLE ToHandle(OsHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

OsHandle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? InvalidOsHandle : reinterpret_cast<OsHandle>(handle);
}

HANDLE CreateByName(const NamePair& name, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) {
  if (name.UseWide())
    return CreateFileW(AsWide(name.wide), access, share, nullptr, disposition, flags, nullptr);
  return CreateFileA(name.narrow, access, share, nullptr, disposition, flags, nullptr);
}

// A reparse point in the last place of a name below the write root.
bool IsLinkBelowRoot(const NamePair& name) {
  if (!BelowWriteRoot(name)) return false;
  const DWORD attributes =
      name.UseWide() ? GetFileAttributesW(AsWide(name.wide)) : GetFileAttributesA(name.narrow);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

}  // namespace

// A file opened for a change is, below the write root, never reached
// through a link; one opened only to be read may be.
OsHandle OsOpenFile(const NamePair& name, bool forUpdate, bool shareWrite) {
  if (forUpdate && (LinkOnTheWay(name) || IsLinkBelowRoot(name))) return InvalidOsHandle;
  DWORD access = GENERIC_READ | (forUpdate ? GENERIC_WRITE : 0);
  DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  HANDLE handle = CreateByName(name, access, share, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  // What is only read must be a file on a disk, not a pipe or a device.
  if (handle != INVALID_HANDLE_VALUE && !forUpdate && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    SetLastError(ERROR_ACCESS_DENIED);
    return InvalidOsHandle;
  }
  return FromHandle(handle);
}

OsHandle OsCreateFile(const NamePair& name) {
  // Below the root a link in the last place is refused, not written through.
  if (LinkOnTheWay(name) || IsLinkBelowRoot(name)) return InvalidOsHandle;
  return FromHandle(
      CreateByName(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0));
}

OsHandle OsCreateNewFile(const NamePair& name) {
  if (LinkOnTheWay(name)) return InvalidOsHandle;
  return FromHandle(CreateByName(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                 FILE_FLAG_OPEN_REPARSE_POINT));
}

// The file is open without delete sharing: a later run's clean-up cannot
// delete it while this run writes it.
OsHandle OsCreateTemporaryFile(const NamePair& name) {
  return OsCreateNewFile(name);
}

// A file in use by a running extraction refuses the deletion (sharing),
// and so does a read-only one, which no run of ours leaves behind.
bool OsDeleteStaleTemporary(const NamePair& name) {
  if (!BelowWriteRoot(name) || LinkOnTheWay(name)) return false;
  const DWORD attributes =
      name.UseWide() ? GetFileAttributesW(AsWide(name.wide)) : GetFileAttributesA(name.narrow);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return false;
  return OsDeleteFile(name);
}

bool OsFlushFile(OsHandle handle) {
  return FlushFileBuffers(ToHandle(handle)) != 0;
}

bool OsCloseFile(OsHandle handle) {
  return CloseHandle(ToHandle(handle)) != 0;
}

int32_t OsReadFile(OsHandle handle, void* buffer, uint32_t size) {
  DWORD count = 0;
  if (!ReadFile(ToHandle(handle), buffer, size, &count, nullptr)) return -1;
  return static_cast<int32_t>(count);
}

bool OsWriteFile(OsHandle handle, const void* data, uint32_t size, uint32_t& written) {
  DWORD count = 0;
  BOOL ok = WriteFile(ToHandle(handle), data, size, &count, nullptr);
  written = count;
  return ok && count == size;
}

bool OsSeekFile(OsHandle handle, int64_t offset, SeekOrigin origin) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(ToHandle(handle), static_cast<LONG>(offset & 0xFFFFFFFF), &high,
                             static_cast<DWORD>(origin));
  // 0xFFFFFFFF is also a valid low half; only the error code tells.
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

int64_t OsTellFile(OsHandle handle) {
  LONG high = 0;
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(ToHandle(handle), 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low);
}

int64_t OsFileLength(OsHandle handle) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(ToHandle(handle), &high);
  // 0xFFFFFFFF is also a valid low half; only the error code tells.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// The end of a file is set at the position: moved there, the file goes
// back to its start whether the end could be set or not.
bool OsSetSizeAndRewind(OsHandle handle, int64_t size) {
  if (!OsSeekFile(handle, size, SeekOrigin::Begin)) return false;
  const bool sized = SetEndOfFile(ToHandle(handle)) != 0;
  return OsSeekFile(handle, 0, SeekOrigin::Begin) && sized;
}

bool OsSetFileTimes(OsHandle handle, const FileTime* creation, const FileTime* access,
                    const FileTime* modification) {
  FILETIME values[3];
  const FileTime* times[3] = {creation, access, modification};
  FILETIME* pointers[3] = {};
  for (int i = 0; i < 3; i++) {
    if (times[i]) {
      values[i] = ToFiletime(*times[i]);
      pointers[i] = &values[i];
    }
  }
  return SetFileTime(ToHandle(handle), pointers[0], pointers[1], pointers[2]) != 0;
}

bool OsSetFileAttributes(OsHandle, const NamePair& name, uint32_t attributes) {
  return SetAttributes(name, attributes);
}

bool OsIsCharDeviceOrPipe(OsHandle handle) {
  DWORD type = GetFileType(ToHandle(handle));
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool OsDeleteFile(const NamePair& name) {
  // DeleteFile removes a symbolic link itself.
  if (LinkOnTheWay(name)) return false;
  if (name.UseWide()) return DeleteFileW(AsWide(name.wide)) != 0;
  return DeleteFileA(name.narrow) != 0;
}

bool OsIsDeviceName(const NamePair& name) {
  if (LinkOnTheWay(name) || IsLinkBelowRoot(name)) return false;
  HANDLE handle = CreateByName(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool OsMoveFile(const NamePair& from, const NamePair& to, bool replaceExisting) {
  if (LinkOnTheWay(from) || LinkOnTheWay(to)) return false;
  // Replacing a symbolic link replaces the link, not what it points at.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  const bool wide = from.UseWide() && to.UseWide();
  if (wide ? MoveFileExW(AsWide(from.wide), AsWide(to.wide), flags) != 0
           : MoveFileExA(from.narrow, to.narrow, flags) != 0)
    return true;
  // Windows 9x has no MoveFileEx; its MoveFile never replaces.
  if (replaceExisting || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  return MoveFileA(from.narrow, to.narrow) != 0;
}

bool OsSetFolderTimes(const NamePair& folder, const FileTime* creation, const FileTime* access,
                      const FileTime* modification) {
  HANDLE handle = CreateByName(folder, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool done = OsSetFileTimes(reinterpret_cast<OsHandle>(handle), creation, access, modification);
  CloseHandle(handle);
  return done;
}
