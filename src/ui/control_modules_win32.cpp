#include "ui/control_modules_win32.h"

#include <windows.h>
#include <commctrl.h>

#include "ui/system_functions_win32.h"
#include "ui/system_libraries_win32.h"

namespace {

HMODULE richEdit1 = nullptr;  // "riched32.dll": the "RichEdit" class
HMODULE richEdit2 = nullptr;  // "riched20.dll", which the first one builds on
bool richEditTried = false;
bool commonControlsLoaded = false;
IMalloc* shellAllocator = nullptr;

template <typename Function>
Function* ModuleFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void LoadRichEditClass() {
  if (richEditTried) return;
  richEditTried = true;
  richEdit1 = static_cast<HMODULE>(LoadSystemLibrary("riched32.dll"));
  richEdit2 = static_cast<HMODULE>(LoadSystemLibrary("riched20.dll"));
}

void LoadCommonControls() {
  if (commonControlsLoaded) return;
  commonControlsLoaded = true;
  // The common controls are not imported (they are not among the modules
  // Windows always takes from its own folder), so the library stays loaded
  // for the whole process: its window classes live in it.
  HMODULE commonControls = static_cast<HMODULE>(LoadSystemLibrary("comctl32.dll"));
  if (!commonControls) return;
  if (auto* init = ModuleFunction<BOOL WINAPI(const INITCOMMONCONTROLSEX*)>(commonControls,
                                                                           "InitCommonControlsEx")) {
    // The progress bar is the only common control of the templates.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    init(&classes);
  } else if (auto* oldInit = ModuleFunction<void WINAPI()>(commonControls, "InitCommonControls")) {
    oldInit();
  }
}

void FreeControlModules() {
  if (richEdit1) FreeLibrary(richEdit1);
  if (richEdit2) FreeLibrary(richEdit2);
  richEdit1 = richEdit2 = nullptr;
  if (shellAllocator) shellAllocator->Release();
  shellAllocator = nullptr;
}

void FreeShellMemory(void* block) {
  if (!block) return;
  // Only the folder browser hands out shell memory, so the allocator is
  // asked for the first time a block comes back.
  if (!shellAllocator && OnDemand::SHGetMalloc(&shellAllocator) != S_OK) shellAllocator = nullptr;
  if (shellAllocator) shellAllocator->Free(block);
}
