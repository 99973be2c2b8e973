// "STARTDLG", the installer's main window, and the install flow that runs
// inside it: set-up reads the script and shows the texts, Install checks
// the destination and runs the extraction with the script's passes around
// it, and the end step either closes or leaves the log and "Close" on
// screen. Extraction pumps messages through this procedure, so Cancel
// arrives while it runs; controls that must not be used then are disabled.
// Silent mode 1 runs the same steps without the dialog (a null HWND
// throughout): the dialog is created only to show a run that ended with
// errors, with the title and destination the run gave it.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "app/extraction_run.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "sfx/archive_comment.h"
#include "sfx/install_flow.h"
#include "sfx/install_state.h"
#include "sfx/sfx_settings.h"
#include "support/memory.h"
#include "support/os_version.h"
#include "support/strings.h"
#include "ui/access_check_win32.h"
#include "ui/control_modules_win32.h"
#include "ui/dialog_script_win32.h"
#include "ui/dialog_translation_win32.h"
#include "ui/dialogs_win32.h"
#include "ui/message_log_win32.h"
#include "ui/post_install_win32.h"
#include "ui/resource_ids_win32.h"
#include "ui/system_functions_win32.h"
#include "ui/system_libraries_win32.h"

namespace {

enum class StartDialogMode : LPARAM {
  Install,   // the installation runs in the dialog
  Finished,  // the dialog shows a run that went on without it
};

void RunStartDialog(StartDialogMode mode);

void EnableDialogItem(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable);
}

void SetButtonText(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
}

void SetDestinationField(HWND dialog, const char* path) {
  if (dialog) {
    SetDlgItemTextA(dialog, IDC_START_DESTINATION, path);
  } else {
    StrCopyZ(Install().destination, path, sizeof Install().destination);
  }
}

void ReadDestinationField(HWND dialog, char* out, int size) {
  if (dialog) {
    GetDlgItemTextA(dialog, IDC_START_DESTINATION, out, size);
  } else {
    StrCopyZ(out, Install().destination, static_cast<size_t>(size));
  }
}

// File-system completion in the destination field, where the shell offers
// it (Windows 2000 and later).
void EnableAutoComplete(HWND control) {
  if (NtMajorVersion() < 5) return;
  using AutoCompleteFunction = HRESULT(WINAPI*)(HWND, DWORD);
  static AutoCompleteFunction autoComplete = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (HMODULE shlwapi = static_cast<HMODULE>(LoadSystemLibrary("shlwapi.dll"))) {
      autoComplete = reinterpret_cast<AutoCompleteFunction>(
          reinterpret_cast<void*>(GetProcAddress(shlwapi, "SHAutoComplete")));
    }
  }
  if (!autoComplete) return;
  char className[80] = {};
  GetClassNameA(control, className, sizeof className);
  HWND edit = lstrcmpiA(className, "EDIT") == 0 ? control : FindWindowExA(control, nullptr, "EDIT", nullptr);
  if (edit) autoComplete(edit, 0x10 /* SHACF_FILESYS_ONLY */);
}

// The panel opens before it gets the introduction, which its opening would
// otherwise wipe; without texts it opens as the dialog appears.
void ShowPanelText(HWND dialog, const char* text) {
  OpenLogPanel(dialog);
  ShowDialogText(dialog, IDC_START_PANEL, Install().startView, text);
}

void ShowDefaultText(HWND dialog) {
  char text[2048];
  BuildDefaultText(text, sizeof text);
  if (Settings().silentMode == 0) ShowPanelText(dialog, text);
}

// The script's dialog passes and the licence. False when the installation
// ends here (licence declined).
bool RunSetupPasses(HWND dialog) {
  InstallState& state = Install();
  SfxSettings& settings = Settings();
  RunDialogScriptPass(dialog, state.commentText, ScriptPass::DialogSetup);
  if (settings.introText) {
    if (settings.silentMode == 0) ShowPanelText(dialog, settings.introText);
    MemFree(settings.introText);
    settings.introText = nullptr;
  }
  if (settings.silentMode != 1 && RunLicenseDialog() == 0) {
    Interaction().cancelState = CancelState::Cancelled;
    EndDialog(dialog, 1);
    return false;
  }
  RunDialogScriptPass(dialog, state.commentText, ScriptPass::TempFolder);
  return true;
}

// The installer's own settings, the script's first passes and the texts
// they give the dialog (or its stand-ins). False when the installation ends
// here.
bool PrepareInstall(HWND dialog) {
  InstallState& state = Install();
  SfxSettings& settings = Settings();
  if (settings.destinationOverride[0] != 0) {
    SetDestinationField(dialog, settings.destinationOverride);
  } else {
    char current[NameBufferSize] = {};
    GetCurrentDirectoryA(sizeof current, current);
    SetDestinationField(dialog, current);
  }

  state.logStarted = false;
  ReadArchiveComment(state.modulePath, state.commentText, state.commentLength);
  const bool hasScript = state.commentLength >= 1;
  if (hasScript) RunDialogScriptPass(dialog, state.commentText, ScriptPass::Settings);
  if (!state.logStarted) ShowDefaultText(dialog);
  if (hasScript && !RunSetupPasses(dialog)) return false;

  if (settings.silentMode == 2) EnableDialogItem(dialog, IDC_START_DESTINATION, false);
  if (settings.tempMode) {
    EnableDialogItem(dialog, IDC_START_BROWSE, false);
    EnableDialogItem(dialog, IDC_START_DESTINATION, false);
  }
  return true;
}

void SetUpWindow(HWND dialog) {
  InstallState& state = Install();
  state.mainWindow = dialog;
  Interaction().messageOwner = dialog;
  if (state.icon) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
  if (state.bitmap) {
    SendDlgItemMessageA(dialog, IDC_START_BITMAP, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(state.bitmap));
  }
}

BOOL OnInitInstall(HWND dialog) {
  SfxSettings& settings = Settings();
  if (!PrepareInstall(dialog)) return TRUE;
  if (settings.silentMode != 0 && Interaction().cancelState == CancelState::Running) {
    // Mode 1 installs before the dialog is ever shown; the others once it is
    // on screen.
    if (settings.silentMode == 1) {
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    } else {
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
  }
  // Focus on Install rather than on the panel, where the dialog manager
  // would select the whole introduction text.
  SetFocus(GetDlgItem(dialog, IDOK));
  return FALSE;
}

// "Close" over a finished run, the way the run left the dialog: the
// destination field and Browse disabled, and, after errors, the log on
// screen before the message that covers it, so the message does not stand
// alone pointing at a log nobody can see.
void ShowFinishedRun(HWND dialog) {
  InstallState& state = Install();
  state.installIsClose = true;
  SetButtonText(dialog, IDOK, LoadText(MsgClose));
  if (state.stopped) return;
  ShowWindow(dialog, SW_SHOWNORMAL);
  UpdateWindow(dialog);
  MessageBoxA(dialog, LoadText(EndStepMessage(Errors().code)), LoadText(MsgError), MB_ICONWARNING);
}

// The dialog of a run that went on without it: what the run gave it, then
// the finished run.
BOOL OnInitFinished(HWND dialog) {
  InstallState& state = Install();
  if (state.title[0] != 0) SetWindowTextA(dialog, state.title);
  SetDestinationField(dialog, state.destination);
  EnableDialogItem(dialog, IDC_START_BROWSE, false);
  EnableDialogItem(dialog, IDC_START_DESTINATION, false);
  if (state.shownPercent >= 0) {
    SendDlgItemMessageA(dialog, IDC_START_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(state.shownPercent), 0);
  }
  ShowFinishedRun(dialog);
  SetFocus(GetDlgItem(dialog, IDOK));
  return FALSE;
}

BOOL OnInitDialog(HWND dialog, StartDialogMode mode) {
  SetUpWindow(dialog);
  return mode == StartDialogMode::Install ? OnInitInstall(dialog) : OnInitFinished(dialog);
}

// What only a dialog on screen needs is set up as it appears: silent mode 1
// shows it only when the run ends with errors, most often never.
void OnShowWindow(HWND dialog) {
  OpenLogPanel(dialog);
  static bool autoCompleteSet = false;
  if (!autoCompleteSet) {
    autoCompleteSet = true;
    EnableAutoComplete(GetDlgItem(dialog, IDC_START_DESTINATION));
  }
}

void ClearPanel(HWND dialog) {
  if (dialog) SetFocus(GetDlgItem(dialog, IDC_START_PANEL));
  if (Interaction().errorCount != 0) return;
  ClearLog(dialog);
}

void SetExtracting(HWND dialog, bool extracting) {
  Install().extracting = extracting;
  EnableDialogItem(dialog, IDC_START_BROWSE, !extracting);
  EnableDialogItem(dialog, IDC_START_DESTINATION, !extracting);
  EnableDialogItem(dialog, IDOK, !extracting);
}

// After the run: close, or keep the log on screen with "Close" and a
// summary of what went wrong.
void EndStep(HWND dialog) {
  if (Interaction().errorCount > 0 && Interaction().cancelState == CancelState::Running) {
    if (dialog) {
      ShowFinishedRun(dialog);
    } else {
      RunStartDialog(StartDialogMode::Finished);
    }
    return;
  }
  EndDialog(dialog, 1);
}

void OnInstall(HWND dialog) {
  InstallState& state = Install();
  char destination[NameBufferSize] = {};
  ReadDestinationField(dialog, destination, sizeof destination);
  if (state.installIsClose) {
    if (state.stopped) Interaction().cancelState = CancelState::Closing;
    EndDialog(dialog, 1);
    return;
  }
  if (state.extracting) return;
  ClearPanel(dialog);
  if (CheckDestinationAccess(dialog, destination) != AccessResult::Writable) {
    EndDialog(dialog, 0);
    return;
  }
  SaveDialogDestination(dialog, destination);
  SetExtracting(dialog, true);
  // The destination field and Browse stay disabled; only Install returns.
  RunDialogScriptPass(dialog, state.commentText, ScriptPass::BeforeExtract);
  RunDialogScriptPass(dialog, state.commentText, ScriptPass::DeleteFiles);
  RunExtraction(state.modulePath, Settings().decodeThreads);
  RunDialogScriptPass(dialog, state.commentText, ScriptPass::Shortcuts);
  if (Interaction().cancelState == CancelState::Running && Interaction().errorCount == 0 &&
      !state.elevatedProcess) {
    RunDialogScriptPass(nullptr, state.commentText, ScriptPass::RunSetup);
  }
  EnableDialogItem(dialog, IDOK, true);
  state.extracting = false;
  EndStep(dialog);
}

void OnBrowse(HWND dialog) {
  BROWSEINFOA browse = {};
  char path[MAX_PATH] = {};
  browse.hwndOwner = dialog;
  browse.pszDisplayName = path;
  browse.lpszTitle = LoadText(MsgSelectDestination);
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The new dialog style hosts shell objects and needs OLE on this
  // thread; without a text panel nothing else has started it.
  const bool oleReady = SUCCEEDED(OnDemand::OleInitialize(nullptr));
  LPITEMIDLIST items = OnDemand::SHBrowseForFolderA(&browse);
  const bool formed = items && OnDemand::SHGetPathFromIDListA(items, path) != FALSE;
  FreeShellMemory(items);
  if (oleReady) OnDemand::OleUninitialize();
  if (formed) SetDlgItemTextA(dialog, IDC_START_DESTINATION, path);
}

void OnCancel(HWND dialog) {
  InstallState& state = Install();
  if (state.extracting) Interaction().cancelState = CancelState::Cancelled;
  if (!state.extracting || Interaction().errorCount == 0) {
    Interaction().cancelState = CancelState::Closing;
    EndDialog(dialog, 0);
  }
}

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogTranslationHook(dialog, message, "STARTDLG");
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, static_cast<StartDialogMode>(lParam));
    case WM_SHOWWINDOW:
      if (wParam) OnShowWindow(dialog);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OnInstall(dialog);
          break;
        case IDC_START_BROWSE:
          OnBrowse(dialog);
          break;
        case IDCANCEL:
          OnCancel(dialog);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void RunStartDialog(StartDialogMode mode) {
  InstallState& state = Install();
  HINSTANCE instance = ModuleInstance();
  if (!state.icon) state.icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
  if (!state.bitmap) state.bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_SIDE));
  LoadCommonControls();
  DialogBoxParamA(instance, "STARTDLG", nullptr, StartDialogProc, static_cast<LPARAM>(mode));
  state.mainWindow = nullptr;
  Interaction().messageOwner = nullptr;
}

}  // namespace

void RunInstallation() {
  InstallState& state = Install();
  // Creating the dialog costs more than a small installation: a silent
  // install of mode 1 does without it unless it has something to show.
  if (Settings().silentMode != 1) {
    RunStartDialog(StartDialogMode::Install);
    return;
  }
  state.windowless = true;
  if (PrepareInstall(nullptr) && Interaction().cancelState == CancelState::Running) OnInstall(nullptr);
  state.windowless = false;
}

void StopAfterFatalError() {
  InstallState& state = Install();
  HWND dialog = static_cast<HWND>(state.mainWindow);
  state.installIsClose = true;
  state.extracting = false;
  state.stopped = true;
  if (dialog) {
    SetButtonText(dialog, IDOK, LoadText(MsgClose));
    // Extraction had disabled it; "Close" must be pressable.
    EnableDialogItem(dialog, IDOK, true);
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (state.commentLength == 0 && !state.logStarted) SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    while (Interaction().cancelState != CancelState::Closing) {
      MSG message;
      if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
      PumpOneMessage();
    }
  } else if (state.windowless) {
    // Nothing to read on an installer without a script and a log: it ends
    // at once, as the dialog's own "Close" would.
    if (state.commentLength == 0 && !state.logStarted) {
      Interaction().cancelState = CancelState::Closing;
    } else {
      RunStartDialog(StartDialogMode::Finished);
    }
  }
  if (Settings().tempMode) DeleteTempFolder();
}
