#include "ui/control_modules_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "ui/system_libraries_win32.h"

namespace {

IMalloc* shellAllocator = nullptr;

}  // namespace

void LoadControlModules(ControlModules& modules) {
  modules.richEdit1 = LoadSystemLibrary("riched32.dll");
  modules.richEdit2 = LoadSystemLibrary("riched20.dll");
  // The common controls are not imported (they are not among the modules
  // Windows always takes from its own folder), so the library stays loaded
  // for the whole process: its window classes live in it.
  modules.commonControls = LoadSystemLibrary("comctl32.dll");
  if (modules.commonControls) {
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(modules.commonControls), "InitCommonControlsEx")));
    if (init) {
      INITCOMMONCONTROLSEX classes = {sizeof classes, 0x7FF};
      init(&classes);
    } else {
      using OldInitFunction = void(WINAPI*)();
      auto oldInit = reinterpret_cast<OldInitFunction>(reinterpret_cast<void*>(
          GetProcAddress(static_cast<HMODULE>(modules.commonControls), "InitCommonControls")));
      if (oldInit) oldInit();
    }
  }
  if (SHGetMalloc(&shellAllocator) != S_OK) shellAllocator = nullptr;
}

void FreeControlModules(ControlModules& modules) {
  if (modules.richEdit1) FreeLibrary(static_cast<HMODULE>(modules.richEdit1));
  if (modules.richEdit2) FreeLibrary(static_cast<HMODULE>(modules.richEdit2));
  modules.richEdit1 = modules.richEdit2 = nullptr;
  if (shellAllocator) shellAllocator->Release();
  shellAllocator = nullptr;
}

void FreeShellMemory(void* block) {
  if (block && shellAllocator) shellAllocator->Free(block);
}
