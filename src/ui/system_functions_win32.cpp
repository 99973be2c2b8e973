/*
 * Wraps the shell, COM, OLE automation and common-dialog functions so that each library is loaded
 * from the system folder only when one of its functions is first called. Each wrapper passes the
 * system function's type and export name to Call or CallIfFound, which ask Find for the entry
 * point. Find keeps one record per library in a shared table, tries LoadSystemLibrary at most once
 * per library and keeps the module for every later call. A wrapper whose library or export is
 * missing returns a fixed failure value, or does nothing when the function returns nothing.
 */
#include "ui/system_functions_win32.h"

#include "ui/system_libraries_win32.h"

namespace {

// Indexes the libraries table, and Count sizes it, so the enumerators and the table entries must
// stay in the same order.
enum class Library { Shell, Com, Automation, CommonDialogs, Count };

struct LoadedLibrary {
  const char* fileName;
  // Null both before the first attempt and after a failed one; tried tells the two apart.
  HMODULE module = nullptr;
  bool tried = false;  // a library that failed to load is not tried again
};

LoadedLibrary libraries[static_cast<int>(Library::Count)] = {
    {.fileName = "shell32.dll"},
    {.fileName = "ole32.dll"},
    {.fileName = "oleaut32.dll"},
    {.fileName = "comdlg32.dll"},
};

template <typename Function>
Function* Find(Library which, const char* name) {
  LoadedLibrary& library = libraries[static_cast<int>(which)];
  if (!library.tried) {
    library.tried = true;
    library.module = static_cast<HMODULE>(LoadSystemLibrary(library.fileName));
  }
  if (!library.module) return nullptr;
  // GetProcAddress gives null for an unknown export, which reaches the caller unchanged; the
  // detour through void* turns the generic FARPROC into the exact function type.
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library.module, name)));
}

// `Function` is the system function's own type (its calling convention
// included), so a wrong argument list does not compile.
template <typename Function, typename Result, typename... Arguments>
Result Call(Library library, const char* name, Result failure, Arguments... arguments) {
  // Result is deduced from `failure`, so each wrapper spells its failure value in the function's
  // own return type (as with LPITEMIDLIST(nullptr)); otherwise the two branches of the conditional
  // would not agree.
  Function* function = Find<Function>(library, name);
  return function ? function(arguments...) : failure;
}

// For functions without a result: when the library or export is missing, the call is simply
// skipped.
template <typename Function, typename... Arguments>
void CallIfFound(Library library, const char* name, Arguments... arguments) {
  if (Function* function = Find<Function>(library, name)) function(arguments...);
}

// What the OLE functions answer when the library is missing.
constexpr HRESULT NoLibrary = E_NOTIMPL;

}  // namespace

namespace OnDemand {

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* browse) {
  return Call<decltype(::SHBrowseForFolderA)>(Library::Shell, "SHBrowseForFolderA", LPITEMIDLIST(nullptr),
                                              browse);
}

void SHChangeNotify(LONG event, UINT flags, const void* item1, const void* item2) {
  CallIfFound<decltype(::SHChangeNotify)>(Library::Shell, "SHChangeNotify", event, flags, item1, item2);
}

// SHFileOperationA reports success as 0, so a missing shell32 is answered with the nonzero
// ERROR_MOD_NOT_FOUND.
int SHFileOperationA(SHFILEOPSTRUCTA* operation) {
  return Call<decltype(::SHFileOperationA)>(Library::Shell, "SHFileOperationA", int(ERROR_MOD_NOT_FOUND),
                                            operation);
}

DWORD_PTR SHGetFileInfoA(const char* path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags) {
  return Call<decltype(::SHGetFileInfoA)>(Library::Shell, "SHGetFileInfoA", DWORD_PTR(0), path, attributes,
                                          info, size, flags);
}

HRESULT SHGetMalloc(IMalloc** allocator) {
  return Call<decltype(::SHGetMalloc)>(Library::Shell, "SHGetMalloc", NoLibrary, allocator);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST items, char* path) {
  return Call<decltype(::SHGetPathFromIDListA)>(Library::Shell, "SHGetPathFromIDListA", FALSE, items, path);
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* items) {
  return Call<decltype(::SHGetSpecialFolderLocation)>(Library::Shell, "SHGetSpecialFolderLocation", NoLibrary,
                                                      owner, folder, items);
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  return Call<decltype(::ShellExecuteExA)>(Library::Shell, "ShellExecuteExA", FALSE, info);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* classId) {
  return Call<decltype(::CLSIDFromProgID)>(Library::Com, "CLSIDFromProgID", NoLibrary, progId, classId);
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  return Call<decltype(::CoCreateInstance)>(Library::Com, "CoCreateInstance", NoLibrary, classId, outer,
                                            context, iid, object);
}

HRESULT CoGetClassObject(REFCLSID classId, DWORD context, COSERVERINFO* server, REFIID iid, void** object) {
  return Call<decltype(::CoGetClassObject)>(Library::Com, "CoGetClassObject", NoLibrary, classId, context,
                                            server, iid, object);
}

void CoTaskMemFree(void* block) {
  CallIfFound<decltype(::CoTaskMemFree)>(Library::Com, "CoTaskMemFree", block);
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
  return Call<decltype(::CreateStreamOnHGlobal)>(Library::Com, "CreateStreamOnHGlobal", NoLibrary, block,
                                                 deleteOnRelease, stream);
}

HRESULT OleInitialize(void* reserved) {
  return Call<decltype(::OleInitialize)>(Library::Com, "OleInitialize", NoLibrary, reserved);
}

// When no earlier wrapper has needed ole32, this call is the one that loads it.
void OleUninitialize() {
  CallIfFound<decltype(::OleUninitialize)>(Library::Com, "OleUninitialize");
}

BSTR SysAllocString(const OLECHAR* text) {
  return Call<decltype(::SysAllocString)>(Library::Automation, "SysAllocString", BSTR(nullptr), text);
}

void SysFreeString(BSTR text) {
  CallIfFound<decltype(::SysFreeString)>(Library::Automation, "SysFreeString", text);
}

// A missing comdlg32 makes the dialog wrappers return FALSE and this one 0, the same pair a
// cancelled dialog produces.
DWORD CommDlgExtendedError() {
  return Call<decltype(::CommDlgExtendedError)>(Library::CommonDialogs, "CommDlgExtendedError", DWORD(0));
}

BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) {
  return Call<decltype(::GetOpenFileNameA)>(Library::CommonDialogs, "GetOpenFileNameA", FALSE, dialog);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* dialog) {
  return Call<decltype(::GetSaveFileNameA)>(Library::CommonDialogs, "GetSaveFileNameA", FALSE, dialog);
}

}  // namespace OnDemand
