/*
 * Runs the licence dialog. It shows the licence from the settings and ends with 1 on OK and 0 on
 * Cancel, or ends at once with 1 when there is no licence.
 */
#include <windows.h>
#include <richedit.h>

#include "sfx/install_state.h"
#include "sfx/sfx_settings.h"
#include "support/memory.h"
#include "ui/dialog_script_win32.h"
#include "ui/dialog_translation_win32.h"
#include "ui/dialogs_win32.h"
#include "ui/resource_ids_win32.h"

namespace {

BOOL OnLicenseInit(HWND dialog) {
  InstallState& state = Install();
  if (state.bitmap) {
    SendDlgItemMessageA(dialog, IDC_LICENSE_BITMAP, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(state.bitmap));
  }
  if (state.icon) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
  // The text control takes up to 65536 characters and the button-face colour of the dialog.
  SendDlgItemMessageA(dialog, IDC_LICENSE_TEXT, EM_EXLIMITTEXT, 0, 65536);
  SendDlgItemMessageA(dialog, IDC_LICENSE_TEXT, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
  RunDialogScriptPass(dialog, state.commentText, ScriptPass::LicenseDialog);

  SfxSettings& settings = Settings();
  if (!settings.licenseText) {
    EndDialog(dialog, 1);  // nothing to accept
    return TRUE;
  }
  ShowDialogText(dialog, IDC_LICENSE_TEXT, state.licenseView, settings.licenseText);
  // The licence is freed and cleared once shown, so a later run finds none and ends at once with
  // 1.
  MemFree(settings.licenseText);
  settings.licenseText = nullptr;
  // Focus on Accept: in the text control the dialog manager would select
  // the whole licence.
  SetFocus(GetDlgItem(dialog, IDOK));
  // FALSE keeps the focus set above instead of the one the dialog manager would choose.
  return FALSE;
}

INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Every message passes through the translation hook first.
  DialogTranslationHook(dialog, message, "LICENSEDLG");
  switch (message) {
    case WM_INITDIALOG:
      return OnLicenseInit(dialog);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      // Every command is reported as handled, including ones other than OK and Cancel.
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunLicenseDialog() {
  return DialogBoxParamA(ModuleInstance(), "LICENSEDLG", nullptr, LicenseDialogProc, 0);
}
