#include "ui/system_libraries_win32.h"

#include <windows.h>

#include "support/strings.h"

namespace {

// Only with SetDefaultDllDirectories (Windows 8, or 7 with its update) does
// LoadLibraryEx understand the LOAD_LIBRARY_SEARCH flags.
bool searchFlagsKnown = false;

template <typename Function>
Function KernelFunction(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)))
                : nullptr;
}

}  // namespace

void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);
  auto setDefault = KernelFunction<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) searchFlagsKnown = true;
  // Older systems still search the current folder; an empty DLL folder
  // takes it out of the order.
  auto setDllDirectory = KernelFunction<SetDllDirectoryFunction>("SetDllDirectoryA");
  if (setDllDirectory) setDllDirectory("");
}

void* LoadSystemLibrary(const char* fileName) {
  // By bare name the side-by-side redirection of the manifest still applies
  // (version 6 of the common controls lives in the system's assembly store),
  // and the search flags keep every other lookup in the system folder.
  if (searchFlagsKnown) return LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Without the flags a bare name would be searched for beside the program
  // first, so the full path is used; the common controls are then the
  // system folder's older version, which works the same.
  char path[MAX_PATH + 64];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  if (path[length - 1] != '\\') StrCat(path, "\\");
  if (StrLen(path) + StrLen(fileName) >= sizeof path) return nullptr;
  StrCat(path, fileName);
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
