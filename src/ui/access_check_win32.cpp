/*
 * Gives the portable destination check its system side. SystemAccessHost creates, enters and
 * probes the folder with Win32 calls, tells a refusal from other failures by the last error, and
 * can restart the program elevated. CheckDestinationAccess builds the host and the mode and leaves
 * the order of steps and the outcome to DecideDestinationAccess.
 */
#include "ui/access_check_win32.h"

#include <windows.h>
#include <shellapi.h>

#include "fs/file_handle.h"
#include "fs/folders.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "sfx/install_flow.h"
#include "sfx/install_state.h"
#include "sfx/sfx_settings.h"
#include "support/charset.h"
#include "support/os_version.h"
#include "ui/system_functions_win32.h"

namespace {

AccessStep FailedStep(bool denied) {
  // Denied marks a refusal by the system, the case in which the header says an elevated copy may
  // be started; every other error is Failed.
  return denied ? AccessStep::Denied : AccessStep::Failed;
}

class SystemAccessHost final : public AccessCheckHost {
public:
  explicit SystemAccessHost(HWND dialog) : dialog_(dialog) {}

  AccessStep CreateFolders(const char* destination) override {
    if (CreateFolderChain(destination, false)) return AccessStep::Done;
    // A missing part of the path the process may not see counts as a
    // refusal too.
    const DWORD error = GetLastError();
    return FailedStep(error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND);
  }

  AccessStep EnterFolder(const char* destination) override {
    if (SetCurrentDirectoryA(destination)) return AccessStep::Done;
    return FailedStep(GetLastError() == ERROR_ACCESS_DENIED);
  }

  AccessStep WriteProbeFile() override {
    char name[64];
    // The probe's name is made from the tick count.
    FormatProbeFileName(name, GetTickCount());
    FileHandle probe;
    if (!probe.Create(name)) return FailedStep(GetLastError() == ERROR_ACCESS_DENIED);
    // The probe only proves the folder can be written, so it is removed at once.
    probe.CloseAndDelete();
    return AccessStep::Done;
  }

  bool RestartElevated(const char* destination) override {
    char parameters[3 * NameBufferSize + 256];
    if (!FormatElevationParameters(parameters, sizeof parameters, destination, Settings())) return false;
    char module[NameBufferSize] = {};
    // The running program's own path, so the elevated copy is the same installer.
    GetModuleFileNameA(nullptr, module, sizeof module);
    SHELLEXECUTEINFOA start = {};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS;
    start.hwnd = dialog_;
    // The "runas" verb makes the shell ask for elevation.
    start.lpVerb = "runas";
    start.lpFile = module;
    start.lpParameters = parameters;
    start.lpDirectory = ".";
    start.nShow = SW_SHOWNORMAL;
    const bool started = OnDemand::ShellExecuteExA(&start) != FALSE;
    // The buffer is wiped as soon as the shell has had it, whether or not the start succeeded.
    SecureZeroMemory(parameters, sizeof parameters);
    if (!started) return false;
    // A handle exists only when the shell returned one; the installer then waits up to 10 seconds
    // for the copy to become idle, and another half second, before stepping aside.
    if (start.hProcess) {
      WaitForInputIdle(start.hProcess, 10000);
      Sleep(500);
    }
    // The handle is kept open in the install state, and may be null.
    Install().elevatedProcess = start.hProcess;
    return true;
  }

  void ReportNotAccessible(const char* destination) override {
    char text[NameBufferSize + 300];
    FormatText(text, "\"%s\"\n%s", destination, LoadText(MsgFolderNotAccessible));
    // The warning exit code is raised before the message box is shown.
    Raise(ExitCode::Warning);
    MessageBoxA(dialog_, text, LoadText(MsgError), MB_ICONWARNING);
    Interaction().errorCount++;
  }

private:
  HWND dialog_;
};

}  // namespace

AccessResult CheckDestinationAccess(void* dialog, const char* destination) {
  SystemAccessHost host(static_cast<HWND>(dialog));
  AccessCheckMode mode;
  // Access control is taken to apply only when NtMajorVersion is nonzero.
  mode.accessControl = NtMajorVersion() != 0;
  mode.elevated = Settings().elevated;
  return DecideDestinationAccess(host, destination, mode);
}
