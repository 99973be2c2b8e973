// The functions of the shell, COM, OLE automation and the common dialogs
// that the installer calls. Their libraries take long to load and most runs
// need none of them (a silent install of plain files calls none), so the
// stub does not import them: each library is loaded from the system folder
// the first time one of its functions is called, and stays loaded. Each
// function here does what the system function of the same name does; when
// its library or the function cannot be had, it fails the way that function
// reports a failure (FALSE, null, an error code, nothing done).
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace OnDemand {

// shell32
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* browse);
void SHChangeNotify(LONG event, UINT flags, const void* item1, const void* item2);
int SHFileOperationA(SHFILEOPSTRUCTA* operation);
DWORD_PTR SHGetFileInfoA(const char* path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags);
HRESULT SHGetMalloc(IMalloc** allocator);
BOOL SHGetPathFromIDListA(LPCITEMIDLIST items, char* path);
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* items);
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

// ole32
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* classId);
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CoGetClassObject(REFCLSID classId, DWORD context, COSERVERINFO* server, REFIID iid, void** object);
void CoTaskMemFree(void* block);
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// oleaut32
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);

// comdlg32
DWORD CommDlgExtendedError();
BOOL GetOpenFileNameA(OPENFILENAMEA* dialog);
BOOL GetSaveFileNameA(OPENFILENAMEA* dialog);

}  // namespace OnDemand
