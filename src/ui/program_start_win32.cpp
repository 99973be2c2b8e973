/*
 * Runs the installer process from start to exit: it parses the command line into the settings,
 * records the module path and publishes it, loads the message catalog and layout, and installs the
 * dialog hooks. It then runs the whole installation inside RunInstallation while two HtmlView
 * objects, reachable through the install state, live on this stack frame. Afterwards it frees
 * modules, texts, passwords and the bitmap, turns an unfinished run into a user break, and waits
 * for an elevated copy before the process ends with the combined exit code.
 */
#include "ui/program_start_win32.h"

#include <windows.h>

#include "report/errors.h"
#include "report/hooks.h"
#include "sfx/command_line.h"
#include "sfx/install_state.h"
#include "sfx/message_catalog.h"
#include "sfx/prompts.h"
#include "sfx/sfx_settings.h"
#include "support/dbcs.h"
#include "support/memory.h"
#include "ui/control_modules_win32.h"
#include "ui/dialogs_win32.h"
#include "ui/html_view_win32.h"
#include "ui/post_install_win32.h"
#include "ui/system_libraries_win32.h"

namespace {

// "sfxcmd" is set only when there is a command line; "sfxname" is always set, even to an empty
// module path.
void PublishEnvironment(const char* commandLine, const char* modulePath) {
  if (commandLine) SetEnvironmentVariableA("sfxcmd", commandLine);
  SetEnvironmentVariableA("sfxname", modulePath);
}

// The elevated copy did the installation, so its result is the
// installation's result: a failure there must not end here as success.
ExitCode ResultOfElevatedCopy(HANDLE process) {
  WaitForProcess(process);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process, &code) != FALSE;
  CloseHandle(process);
  // The handle is closed on both paths, so the caller must not use it afterwards. If the exit code
  // cannot be read, the result is Success, which leaves the installer's own code in charge.
  return known ? static_cast<ExitCode>(code) : ExitCode::Success;
}

}  // namespace

void ProgramMain() {
  RestrictLibrarySearch();
  BuildDbcsTable();
  InstallState& state = Install();
  const char* commandLine = GetCommandLineA();
  // Settings come from the command line before anything else reads them, so the catalog and the
  // dialogs below already see its options.
  if (commandLine) ParseCommandLine(commandLine, Settings());
  GetModuleFileNameA(nullptr, state.modulePath, sizeof state.modulePath);
  PublishEnvironment(commandLine, state.modulePath);

  LoadMessageCatalog(Catalog(), state.modulePath);
  // Right-to-left layout is chosen by the mere presence of a dialog resource named "RTL" in this
  // module.
  const bool rtlDialogs = FindResourceA(ModuleInstance(), "RTL", reinterpret_cast<LPCSTR>(RT_DIALOG)) != nullptr;
  DetectLayout(Catalog(), rtlDialogs);
  InstallDialogHooks();
  {
    // Both views live only inside this block, so the state's pointers to them are cleared before
    // the block ends and nothing is left pointing at freed stack memory.
    HtmlView startView;
    HtmlView licenseView;
    state.startView = &startView;
    state.licenseView = &licenseView;
    RunInstallation();
    state.mainWindow = nullptr;
    state.startView = nullptr;
    state.licenseView = nullptr;
  }
  FreeControlModules();
  FreeMessageCatalog(Catalog());
  if (Settings().tempMode) DeleteTempFolder();
  WipePasswords();
  // The comment buffer was allocated only when its length is positive; the pointer is cleared in
  // either case.
  if (state.commentLength > 0) MemFree(state.commentText);
  state.commentText = nullptr;
  if (state.bitmap) DeleteObject(static_cast<HGDIOBJ>(state.bitmap));

  // A run that reports no error but did not end in the Running state, for example one where Cancel
  // was pressed, exits as UserBreak rather than Success.
  if (Errors().code == ExitCode::Success && Interaction().cancelState != CancelState::Running) {
    Raise(ExitCode::UserBreak);
  }
  Interaction().cancelState = CancelState::Closing;
  ExitCode code = Errors().code;
  if (state.elevatedProcess) {
    const ExitCode elevatedCode = ResultOfElevatedCopy(static_cast<HANDLE>(state.elevatedProcess));
    // The installer's own error wins: with its code UserBreak and the elevated copy ending in
    // Success, the process still exits with UserBreak.
    if (code == ExitCode::Success) code = elevatedCode;
  }
  ExitProcess(static_cast<UINT>(code));
}
