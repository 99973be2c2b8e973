// "STARTDLG", the installer's main window, and the install flow that runs
// inside it: set-up reads the script and shows the texts, Install checks
// the destination and runs the extraction with the script's passes around
// it, and the end step either closes or leaves the log and "Close" on
// screen. Extraction pumps messages through this procedure, so Cancel
// arrives while it runs; controls that must not be used then are disabled.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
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
#include "ui/system_libraries_win32.h"

namespace {

constexpr uint32_t RichEditTextLimit = 4194304;

void EnableDialogItem(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable);
}

void SetButtonText(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
}

// The panel becomes a rich-edit control at the edit's place, so that the
// log can show error lines in colour. Without the class the edit stays.
void ReplacePanelWithRichEdit(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_START_PANEL);
  RECT rect;
  GetWindowRect(edit, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  HWND rich = CreateWindowExA(0, "RichEdit", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY |
                                  ES_AUTOVSCROLL | ES_MULTILINE,
                              rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1,
                              dialog, reinterpret_cast<HMENU>(IDC_START_PANEL), ModuleInstance(), nullptr);
  if (!rich) return;
  SetWindowPos(rich, edit, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
  DestroyWindow(edit);
  SendMessageA(rich, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, RichEditTextLimit);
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

void ShowPanelText(HWND dialog, const char* text) {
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

BOOL OnInitDialog(HWND dialog) {
  InstallState& state = Install();
  SfxSettings& settings = Settings();
  state.mainWindow = dialog;
  Interaction().messageOwner = dialog;
  if (state.icon) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
  if (state.bitmap) {
    SendDlgItemMessageA(dialog, IDC_START_BITMAP, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(state.bitmap));
  }
  ReplacePanelWithRichEdit(dialog);

  HWND destination = GetDlgItem(dialog, IDC_START_DESTINATION);
  if (settings.destinationOverride[0] != 0) {
    SetWindowTextA(destination, settings.destinationOverride);
  } else {
    char current[NameBufferSize] = {};
    GetCurrentDirectoryA(sizeof current, current);
    SetWindowTextA(destination, current);
  }
  EnableAutoComplete(destination);

  state.logStarted = false;
  ReadArchiveComment(state.modulePath, state.commentText, state.commentLength);
  const bool hasScript = state.commentLength >= 1;
  if (hasScript) RunDialogScriptPass(dialog, state.commentText, ScriptPass::Settings);
  if (!state.logStarted) ShowDefaultText(dialog);
  if (hasScript && !RunSetupPasses(dialog)) return TRUE;

  if (settings.silentMode == 2) EnableDialogItem(dialog, IDC_START_DESTINATION, false);
  if (settings.tempMode) {
    EnableDialogItem(dialog, IDC_START_BROWSE, false);
    EnableDialogItem(dialog, IDC_START_DESTINATION, false);
  }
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

void ClearPanel(HWND dialog) {
  HWND panel = GetDlgItem(dialog, IDC_START_PANEL);
  SetFocus(panel);
  if (Interaction().errorCount != 0) return;
  SendMessageA(panel, EM_SETSEL, 0, -1);
  SendMessageA(panel, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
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
  InstallState& state = Install();
  if (Interaction().errorCount > 0 && Interaction().cancelState == CancelState::Running) {
    state.installIsClose = true;
    SetButtonText(dialog, IDOK, LoadText(MsgClose));
    // The log and "Close" are on screen before the message covers them,
    // also in silent mode 1, where the dialog has not been shown yet and
    // the message would otherwise point at a log nobody can see.
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    MessageBoxA(dialog, LoadText(EndStepMessage(Errors().code)), LoadText(MsgError), MB_ICONWARNING);
    return;
  }
  EndDialog(dialog, 1);
}

void OnInstall(HWND dialog) {
  InstallState& state = Install();
  char destination[NameBufferSize] = {};
  GetDlgItemTextA(dialog, IDC_START_DESTINATION, destination, sizeof destination);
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
  const bool oleReady = SUCCEEDED(OleInitialize(nullptr));
  LPITEMIDLIST items = SHBrowseForFolderA(&browse);
  const bool formed = items && SHGetPathFromIDListA(items, path) != FALSE;
  FreeShellMemory(items);
  if (oleReady) OleUninitialize();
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

}  // namespace

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DialogTranslationHook(dialog, message, "STARTDLG");
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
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
  }
  if (Settings().tempMode) DeleteTempFolder();
}
