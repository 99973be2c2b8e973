/*
 * Helpers the installer's dialogs share: the module instance, each dialog's data pointer in
 * DWLP_USER, text shown through an HTML view or as plain control text, and OK and Cancel handling
 * for a prompt that asks for text.
 */
#include "ui/dialogs_win32.h"

#include "ui/html_view_win32.h"

HINSTANCE ModuleInstance() {
  return GetModuleHandleA(nullptr);
}

void SetDialogData(HWND dialog, void* data) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
}

void ShowDialogText(HWND dialog, int id, HtmlView* view, const char* text) {
  // With a view, the control gets the text as HTML; without one, it gets plain text.
  if (view) {
    ShowHtmlText(*view, ModuleInstance(), GetDlgItem(dialog, id), text);
  } else {
    SetDlgItemTextA(dialog, id, text);
  }
}

void OnTextAnswer(HWND dialog, WPARAM wParam, int editId, char* answer, int size) {
  if (LOWORD(wParam) == IDOK) {
    GetDlgItemTextA(dialog, editId, answer, size);
    // Typed text (a password) does not stay in the control after the dialog.
    SetDlgItemTextA(dialog, editId, "");
    // OK ends the dialog with 1 after copying the answer; Cancel ends it with 0 and leaves the
    // answer untouched.
    EndDialog(dialog, 1);
  } else if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 0);
  }
}
