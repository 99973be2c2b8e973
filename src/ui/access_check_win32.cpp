#include "ui/access_check.h"

#include <windows.h>
#include <shellapi.h>

#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "fs/file_handle.h"
#include "fs/folders.h"
#include "support/charset.h"
#include "support/os_version.h"
#include "ui/install_flow.h"
#include "ui/install_state.h"
#include "ui/sfx_settings.h"

namespace {

bool IsDenial(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND;
}

// Writes and removes a probe file in the current folder; sets `denied`
// when the system refused it.
bool ProbeCurrentFolder(bool& denied) {
  char name[64];
  FormatProbeFileName(name, GetTickCount());
  FileHandle probe;
  if (!probe.Create(name, nullptr)) {
    if (GetLastError() == ERROR_ACCESS_DENIED) denied = true;
    return false;
  }
  probe.CloseAndDelete();
  return true;
}

bool RestartElevated(HWND dialog, const char* destination) {
  char parameters[3 * NameBufferSize + 256];
  if (!FormatElevationParameters(parameters, sizeof parameters, destination, Settings())) return false;
  char module[NameBufferSize] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  SHELLEXECUTEINFOA start = {};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS;
  start.hwnd = dialog;
  start.lpVerb = "runas";
  start.lpFile = module;
  start.lpParameters = parameters;
  start.lpDirectory = ".";
  start.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExA(&start) != FALSE;
  SecureZeroMemory(parameters, sizeof parameters);
  if (!started) return false;
  if (start.hProcess) {
    WaitForInputIdle(start.hProcess, 10000);
    Sleep(500);
  }
  Install().elevatedProcess = start.hProcess;
  return true;
}

void ReportNotAccessible(HWND dialog, const char* destination) {
  char text[NameBufferSize + 300];
  FormatText(text, "\"%s\"\n%s", destination, LoadText(MsgFolderNotAccessible));
  Raise(ExitCode::Warning);
  MessageBoxA(dialog, text, LoadText(MsgError), MB_ICONWARNING);
  Interaction().errorCount++;
}

}  // namespace

AccessResult CheckDestinationAccess(void* dialogHandle, const char* destination) {
  HWND dialog = static_cast<HWND>(dialogHandle);
  const SfxSettings& settings = Settings();
  bool denied = false;
  if (!CreateFolderChain(destination, nullptr, false) && IsDenial(GetLastError())) denied = true;
  bool writable = SetCurrentDirectoryA(destination) != FALSE;
  if (!writable && GetLastError() == ERROR_ACCESS_DENIED) denied = true;
  if (NtMajorVersion() != 0 && !settings.elevated && writable) writable = ProbeCurrentFolder(denied);
  if (writable) return AccessResult::Writable;

  // An elevated copy never restarts itself.
  if (settings.elevated) denied = false;
  if (denied && RestartElevated(dialog, destination)) return AccessResult::Restarted;
  ReportNotAccessible(dialog, destination);
  return AccessResult::Refused;
}
