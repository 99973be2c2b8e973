/*
 * Runs a Win32 folder search: OsFindFirst opens it on a pattern and fills an OsFoundData from the
 * first match, OsFindNext fills it from each later match, and OsFindClose ends it. Each call picks
 * the wide or narrow API by useWide, and both forms copy size, attributes and times through one
 * template. The wide form keeps the full name in wideName and converts the short name to the ANSI
 * code page. The narrow form copies both names as given.
 */
#include <windows.h>

#include "fs/folder_scan.h"
#include "fs/os_find.h"
#include "fs/win32_names.h"
#include "support/strings.h"

namespace {

HANDLE ToHandle(FindHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

template <typename FindData>
void CopyCommon(const FindData& data, OsFoundData& found) {
  // The size arrives in two 32-bit halves: high 1 and low 5 give 4294967301.
  found.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  found.attributes = data.dwFileAttributes;
  found.creation = FromFiletime(data.ftCreationTime);
  found.access = FromFiletime(data.ftLastAccessTime);
  found.write = FromFiletime(data.ftLastWriteTime);
}

void CopyWide(const WIN32_FIND_DATAW& data, OsFoundData& found) {
  CopyCommon(data, found);
  WStrCopyZ(found.wideName, reinterpret_cast<const char16_t*>(data.cFileName), NameBufferSize);
  // A failed conversion leaves shortName empty rather than half-filled.
  if (WideCharToMultiByte(CP_ACP, 0, data.cAlternateFileName, -1, found.shortName,
                          sizeof found.shortName, nullptr, nullptr) == 0)
    found.shortName[0] = 0;
}

void CopyNarrow(const WIN32_FIND_DATAA& data, OsFoundData& found) {
  CopyCommon(data, found);
  StrCopyZ(found.narrowName, data.cFileName, sizeof found.narrowName);
  StrCopyZ(found.shortName, data.cAlternateFileName, sizeof found.shortName);
}

}  // namespace

FindHandle OsFindFirst(bool useWide, const char* narrow, const char16_t* wide, OsFoundData& found,
                       bool& error) {
  HANDLE handle;
  if (useWide) {
    WIN32_FIND_DATAW data;
    handle = FindFirstFileW(AsWide(wide), &data);
    if (handle != INVALID_HANDLE_VALUE) CopyWide(data, found);
  } else {
    WIN32_FIND_DATAA data;
    handle = FindFirstFileA(narrow, &data);
    if (handle != INVALID_HANDLE_VALUE) CopyNarrow(data, found);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // A missing file or path means no match, not an error. The wide search also takes
    // ERROR_NO_MORE_FILES as an empty result.
    error = code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
            !(useWide && code == ERROR_NO_MORE_FILES);
    return InvalidFindHandle;
  }
  return reinterpret_cast<FindHandle>(handle);
}

bool OsFindNext(FindHandle handle, bool useWide, OsFoundData& found, bool& error) {
  BOOL ok;
  if (useWide) {
    WIN32_FIND_DATAW data;
    ok = FindNextFileW(ToHandle(handle), &data);
    if (ok) CopyWide(data, found);
  } else {
    WIN32_FIND_DATAA data;
    ok = FindNextFileA(ToHandle(handle), &data);
    if (ok) CopyNarrow(data, found);
  }
  // Reaching the end of the listing is no error. When a match was found, error is left untouched.
  if (!ok) error = GetLastError() != ERROR_NO_MORE_FILES;
  return ok != 0;
}

void OsFindClose(FindHandle handle) {
  FindClose(ToHandle(handle));
}
