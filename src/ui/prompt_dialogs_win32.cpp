// The Win32 side of the prompts: one dialog procedure per template, each
// passing its messages to the dialog translation first.
#include <windows.h>
#include <shellapi.h>

#include "fs/path_parts.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "sfx/install_state.h"
#include "support/charset.h"
#include "support/strings.h"
#include "ui/dialog_script_win32.h"
#include "ui/dialog_translation_win32.h"
#include "ui/dialogs_win32.h"
#include "ui/message_log_win32.h"
#include "ui/resource_ids_win32.h"
#include "ui/system_functions_win32.h"

namespace {

// Null whenever no start dialog is up, as in a run without a window; the prompts are then created
// without an owner.
HWND MainWindow() {
  return static_cast<HWND>(Install().mainWindow);
}

// ---- "GETPASSWORD1" --------------------------------------------------------

struct PasswordRequest {
  const char* fileName;
  char* answer;  // PasswordBufferSize bytes
};

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The translation hook sees every message first, WM_INITDIALOG included, before this procedure
  // handles it.
  DialogTranslationHook(dialog, message, "GETPASSWORD1");
  switch (message) {
    case WM_INITDIALOG: {
      // The request lives on RunPasswordDialog's stack; this is sound only because DialogBoxParamA
      // is modal and returns before that frame ends.
      SetDialogData(dialog, reinterpret_cast<void*>(lParam));
      SetDlgItemTextA(dialog, IDC_PASSWORD_FILE, reinterpret_cast<PasswordRequest*>(lParam)->fileName);
      return TRUE;
    }
    case WM_COMMAND:
      OnTextAnswer(dialog, wParam, IDC_PASSWORD_EDIT, DialogData<PasswordRequest>(dialog)->answer,
                   PasswordBufferSize);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- "REPLACEFILEDLG" -------------------------------------------------------

struct ReplaceRequest {
  const char* path;
  uint32_t newSize;
  uint32_t newTime;  // MS-DOS date (high 16 bits) and time
};

void ShowTime(HWND dialog, int control, const SYSTEMTIME& time) {
  char date[50] = {};
  char clock[50] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
  char line[1024];
  // The line reads as the loaded "modified on" text, then the user's date format, then the time
  // without seconds.
  FormatText(line, "%s %s %s", LoadText(MsgModifiedOn), date, clock);
  SetDlgItemTextA(dialog, control, line);
}

void ShowSize(HWND dialog, int control, uint32_t size) {
  char number[32];
  // FormatNumber needs at least 20 bytes, so 32 is enough for any 32-bit size.
  FormatNumber(size, number);
  char line[1024];
  FormatText(line, "%s %s", number, LoadText(MsgBytes));
  SetDlgItemTextA(dialog, control, line);
}

void OnReplaceInit(HWND dialog, const ReplaceRequest& request) {
  char path[NameBufferSize];
  StrCopyZ(path, request.path, sizeof path);
  // Every '/' becomes '\\', so the shown path, the shell's icon lookup and FindFirstFileA all
  // receive the same backslash form.
  for (char* p = path; *p != 0; p++) {
    if (*p == '/') *p = '\\';
  }
  SetDlgItemTextA(dialog, IDC_REPLACE_PATH, path);

  SHFILEINFOA info = {};
  // One icon is fetched for the existing file and later shown for the new one too; it is destroyed
  // once, when a button closes the dialog.
  OnDemand::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_ICON);
  SendDlgItemMessageA(dialog, IDC_REPLACE_OLD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);

  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(path, &found);
  // If the existing file cannot be found, the function stops here: the new file's icon, time and
  // size are then left blank as well.
  if (find == INVALID_HANDLE_VALUE) return;
  FindClose(find);
  const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FILETIME local;
  SYSTEMTIME time;
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &time)) {
    ShowTime(dialog, IDC_REPLACE_OLD_TIME, time);
  }
  // Only the low 32 bits of the old size are shown, and a folder shows no size at all.
  if (!isFolder) ShowSize(dialog, IDC_REPLACE_OLD_SIZE, found.nFileSizeLow);
  SendDlgItemMessageA(dialog, IDC_REPLACE_NEW_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
  // The new file's time is the archive's local time already.
  FILETIME newTime;
  // The high 16 bits are the date and the low 16 the time: 0x5A214C20 splits into 0x5A21 and
  // 0x4C20.
  if (DosDateTimeToFileTime(static_cast<WORD>(request.newTime >> 16), static_cast<WORD>(request.newTime),
                            &newTime) &&
      FileTimeToSystemTime(&newTime, &time)) {
    ShowTime(dialog, IDC_REPLACE_NEW_TIME, time);
  }
  // Only a folder with a new size of 0 hides the size; a file of 0 bytes still shows "0 bytes".
  if (!(isFolder && request.newSize == 0)) ShowSize(dialog, IDC_REPLACE_NEW_SIZE, request.newSize);
}

// IDCANCEL, sent by Escape or the close box, counts as Cancel; any other id maps to NotShown,
// which the procedure ignores.
ReplaceButton AnswerOfButton(int id) {
  switch (id) {
    case IDC_REPLACE_YES: return ReplaceButton::Yes;
    case IDC_REPLACE_NO: return ReplaceButton::No;
    case IDC_REPLACE_YES_ALL: return ReplaceButton::YesToAll;
    case IDC_REPLACE_RENAME: return ReplaceButton::Rename;
    case IDC_REPLACE_CANCEL:
    case IDCANCEL: return ReplaceButton::Cancel;
    case IDC_REPLACE_NO_ALL: return ReplaceButton::NoToAll;
    default: return ReplaceButton::NotShown;
  }
}

INT_PTR CALLBACK ReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogTranslationHook(dialog, message, "REPLACEFILEDLG");
  switch (message) {
    case WM_INITDIALOG:
      OnReplaceInit(dialog, *reinterpret_cast<ReplaceRequest*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const ReplaceButton answer = AnswerOfButton(LOWORD(wParam));
      // Commands from controls other than the six buttons keep the dialog open.
      if (answer == ReplaceButton::NotShown) return TRUE;
      // Both icon controls show the one icon the shell gave.
      HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, IDC_REPLACE_OLD_ICON, STM_GETICON, 0, 0));
      if (icon) DestroyIcon(icon);
      // The enum value itself is the dialog's result, which RunReplaceDialog accepts only in the
      // range 1 to 6.
      EndDialog(dialog, static_cast<INT_PTR>(answer));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- "RENAMEDLG" -------------------------------------------------------------

INT_PTR CALLBACK RenameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogTranslationHook(dialog, message, "RENAMEDLG");
  switch (message) {
    case WM_INITDIALOG:
      SetDialogData(dialog, reinterpret_cast<void*>(lParam));
      // One buffer fills both fields and also receives the answer, so the caller must pass at
      // least NameBufferSize bytes.
      SetDlgItemTextA(dialog, IDC_RENAME_OLD, reinterpret_cast<const char*>(lParam));
      SetDlgItemTextA(dialog, IDC_RENAME_NEW, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // The whole name is taken: a path cut short would put the file
      // somewhere the user did not choose.
      OnTextAnswer(dialog, wParam, IDC_RENAME_NEW, DialogData<char>(dialog), NameBufferSize);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- "ASKNEXTVOL" ------------------------------------------------------------

void OnBrowseVolume(HWND dialog) {
  char* path = DialogData<char>(dialog);
  char chosen[NameBufferSize];
  GetDlgItemTextA(dialog, IDC_VOLUME_PATH, chosen, sizeof chosen);
  char pattern[NameBufferSize];
  // The file filter is the expected volume's own name, so Browse offers files named like the
  // missing volume.
  StrCopyZ(pattern, NamePart(path), sizeof pattern);
  // The chooser opens on whatever the field holds now; on cancel the field keeps that text.
  if (ChooseFile(dialog, LoadText(MsgNextVolume), chosen, false, pattern)) {
    SetDlgItemTextA(dialog, IDC_VOLUME_PATH, chosen);
  }
}

INT_PTR CALLBACK VolumeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogTranslationHook(dialog, message, "ASKNEXTVOL");
  switch (message) {
    case WM_INITDIALOG:
      SetDialogData(dialog, reinterpret_cast<void*>(lParam));
      SetDlgItemTextA(dialog, IDC_VOLUME_PATH, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // Browse leaves the dialog open, while every other command goes to OnTextAnswer with the
      // path buffer as target.
      if (LOWORD(wParam) == IDC_VOLUME_BROWSE) {
        OnBrowseVolume(dialog);
      } else {
        OnTextAnswer(dialog, wParam, IDC_VOLUME_PATH, DialogData<char>(dialog), NameBufferSize);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogPrompts final : public PromptDialogs {
public:
  bool RunPasswordDialog(PasswordFor whose, const char* fileName, char* out) override {
    HWND owner = MainWindow();
    // The archive's headers may be read before the start dialog shows.
    if (whose == PasswordFor::ArchiveHeaders && owner && !IsWindowVisible(owner)) owner = nullptr;
    PasswordRequest request = {fileName, out};
    // Only a result of 1 counts as an entered password; 0, or -1 when the dialog cannot be
    // created, counts as declined.
    return DialogBoxParamA(ModuleInstance(), "GETPASSWORD1", owner, PasswordDialogProc,
                           reinterpret_cast<LPARAM>(&request)) == 1;
  }

  ReplaceButton RunReplaceDialog(const char* path, uint32_t newSize, uint32_t newTime) override {
    ReplaceRequest request = {path, newSize, newTime};
    const INT_PTR result = DialogBoxParamA(ModuleInstance(), "REPLACEFILEDLG", MainWindow(),
                                           ReplaceDialogProc, reinterpret_cast<LPARAM>(&request));
    // For example, a dialog that fails to load returns -1, which becomes NotShown rather than an
    // invalid enum value.
    return result >= 1 && result <= 6 ? static_cast<ReplaceButton>(result) : ReplaceButton::NotShown;
  }

  bool RunRenameDialog(char* path) override {
    return DialogBoxParamA(ModuleInstance(), "RENAMEDLG", MainWindow(), RenameDialogProc,
                           reinterpret_cast<LPARAM>(path)) == 1;
  }

  // The path is read and written in place, so it needs NameBufferSize bytes.
  bool RunNextVolumeDialog(char* path) override {
    return DialogBoxParamA(ModuleInstance(), "ASKNEXTVOL", MainWindow(), VolumeDialogProc,
                           reinterpret_cast<LPARAM>(path)) == 1;
  }
};

}  // namespace

PromptDialogs& Win32PromptDialogs() {
  // A single instance, built on the first call and kept until the process ends.
  static DialogPrompts prompts;
  return prompts;
}
