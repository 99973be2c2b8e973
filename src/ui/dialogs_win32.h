// What the Win32 dialogs of the installer share: the module instance, the
// parameter a dialog keeps beside its window, and the dialog runners that
// the install flow and the hooks call.
#pragma once

#include <windows.h>

#include "sfx/prompts.h"

class HtmlView;

HINSTANCE ModuleInstance();

// Keeps `data` with the dialog for its later messages; read back by
// DialogData.
void SetDialogData(HWND dialog, void* data);
template <typename T>
T* DialogData(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Shows `text` over the control `id` of `dialog` through `view`, or as the
// control's own text when there is no viewer.
void ShowDialogText(HWND dialog, int id, HtmlView* view, const char* text);

// The WM_COMMAND of a dialog that asks for one line of text: OK copies the
// edit `editId` into `answer` (`size` bytes) and ends the dialog with 1,
// Cancel ends it with 0; other commands do nothing.
void OnTextAnswer(HWND dialog, WPARAM wParam, int editId, char* answer, int size);

// The installation, in the start dialog ("STARTDLG"), or in silent mode 1
// without it until a run that ended with errors must be shown.
void RunInstallation();

// "LICENSEDLG" without owner: 1 when accepted or when there is no licence
// to show, 0 when declined.
INT_PTR RunLicenseDialog();

// The prompt dialogs of the templates "GETPASSWORD1", "REPLACEFILEDLG",
// "RENAMEDLG" and "ASKNEXTVOL".
PromptDialogs& Win32PromptDialogs();

// The standard open or save dialog: true when a file was chosen; `path`
// (1024 bytes) is the initial and the resulting name. `firstPattern`, when
// given, is offered as the first filter before "All files".
bool ChooseFile(HWND owner, const char* title, char* path, bool save, const char* firstPattern);

// Stops after a fatal error: shows the dialog reading "Close" and waits for
// the user.
void StopAfterFatalError();
