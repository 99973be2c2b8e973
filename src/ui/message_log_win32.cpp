#include "ui/message_log_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "report/hooks.h"
#include "report/messages.h"
#include "sfx/install_flow.h"
#include "sfx/install_state.h"
#include "support/charset.h"
#include "support/growable_array.h"
#include "support/strings.h"
#include "ui/control_modules_win32.h"
#include "ui/dialogs_win32.h"
#include "ui/html_view_win32.h"
#include "ui/resource_ids_win32.h"

namespace {

// Far past any text the panel can hold: puts the caret at the end.
constexpr WPARAM EndOfText = 100000000;
constexpr COLORREF ErrorColour = RGB(160, 0, 0);
constexpr uint32_t RichEditTextLimit = 4194304;

// Until the panel is open, lines wait here, each as a flag byte (error or
// not), its text and a zero; no more text waits than the panel could take.
bool panelOpen = false;
ByteArray waitingLines;

HWND Panel() {
  HWND dialog = static_cast<HWND>(Install().mainWindow);
  return dialog ? GetDlgItem(dialog, IDC_START_PANEL) : nullptr;
}

// The panel becomes a rich-edit control at the edit's place, so that the
// log can show error lines in colour. Without the class the edit stays.
void ReplacePanelWithRichEdit(HWND dialog) {
  LoadRichEditClass();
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
  const bool focused = GetFocus() == edit;
  SetWindowPos(rich, edit, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
  DestroyWindow(edit);
  if (focused) SetFocus(rich);
  SendMessageA(rich, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, RichEditTextLimit);
}

// The introduction leaves the panel for good when the first line arrives.
// A run without the dialog has no panel yet: its lines wait for one.
void StartLog(HWND panel) {
  InstallState& state = Install();
  state.logStarted = true;
  if (!panel) return;
  if (state.startView) DestroyHtmlWindow(*state.startView);
  ShowWindow(panel, SW_SHOW);
  SendMessageA(panel, EM_SETSEL, 0, -1);
  SendMessageA(panel, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
}

void MoveCaretToEnd(HWND panel) {
  SendMessageA(panel, EM_SETSEL, EndOfText, EndOfText);
}

// A plain edit panel ignores the format messages: lines are then plain text.
void SetLineFormat(HWND panel, CHARFORMATA& format, bool emphasised) {
  format.dwMask = CFM_BOLD;
  if (emphasised) {
    format.dwEffects = (format.dwEffects | CFE_BOLD) & ~CFE_AUTOCOLOR;
    format.crTextColor = ErrorColour;
    format.dwMask |= CFM_COLOR;
  } else {
    format.dwEffects = (format.dwEffects | CFE_AUTOCOLOR) & ~CFE_BOLD;
    format.dwMask |= CFM_COLOR;
  }
  SendMessageA(panel, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void WriteLine(HWND panel, bool isError, const char* text) {
  MoveCaretToEnd(panel);
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  SendMessageA(panel, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.bPitchAndFamily = 0;
  SetLineFormat(panel, format, isError);
  SendMessageA(panel, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  MoveCaretToEnd(panel);
  if (isError) SetLineFormat(panel, format, false);
  SendMessageA(panel, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

void KeepWaitingLine(bool isError, const char* text) {
  const int32_t length = static_cast<int32_t>(StrLen(text));
  if (int64_t(waitingLines.count) + length + 2 > int64_t(RichEditTextLimit)) return;
  const int32_t start = waitingLines.count;
  waitingLines.Add(length + 2);
  waitingLines[start] = isError ? 1 : 0;
  MemCopy(&waitingLines[start + 1], text, static_cast<size_t>(length) + 1);
}

}  // namespace

void OpenLogPanel(HWND dialog) {
  if (panelOpen) return;
  panelOpen = true;
  ReplacePanelWithRichEdit(dialog);
  HWND panel = GetDlgItem(dialog, IDC_START_PANEL);
  for (int32_t at = 0; at < waitingLines.count;) {
    const char* text = reinterpret_cast<const char*>(&waitingLines[at + 1]);
    WriteLine(panel, waitingLines[at] != 0, text);
    at += static_cast<int32_t>(StrLen(text)) + 2;
  }
  waitingLines.Clear();
}

void ClearLog(HWND dialog) {
  HWND panel = GetDlgItem(dialog, IDC_START_PANEL);
  SendMessageA(panel, EM_SETSEL, 0, -1);
  SendMessageA(panel, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  waitingLines.Clear();
}

void AppendLogLine(bool isError, const char* text) {
  HWND panel = Panel();
  if (!panel && !Install().windowless) return;
  if (!Install().logStarted) StartLog(panel);
  if (panelOpen && panel) {
    WriteLine(panel, isError, text);
  } else {
    KeepWaitingLine(isError, text);
  }
}

bool ReportFileStart(const char* name, bool skipping) {
  char line[1024];
  FormatText(line, LoadText(skipping ? MsgSkipping : MsgExtracting), name);
  AppendLogLine(false, line);
  PumpOneMessage();
  return Interaction().cancelState == CancelState::Running;
}

void UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t, uint64_t) {
  // The pipe reports after every read of the archive; only a new
  // percentage is worth a message to the bar and a pump (the user-break
  // check pumps in between).
  InstallState& state = Install();
  const int32_t percent = static_cast<int32_t>(Percent(volumePosition, volumeSize));
  if (percent == state.shownPercent) return;
  state.shownPercent = percent;
  HWND dialog = static_cast<HWND>(state.mainWindow);
  if (dialog) SendDlgItemMessageA(dialog, IDC_START_PROGRESS, PBM_SETPOS, percent, 0);
  PumpOneMessage();
}

void PumpOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  const BOOL result = GetMessageA(&message, nullptr, 0, 0);
  if (result == 0) {
    // The quit request belongs to whichever loop runs outside us.
    PostQuitMessage(static_cast<int>(message.wParam));
    return;
  }
  if (result < 0) return;
  // Through the dialog's own handling, Esc and Enter work during extraction.
  HWND dialog = static_cast<HWND>(Install().mainWindow);
  if (dialog && IsDialogMessageA(dialog, &message)) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void FormatNumber(uint32_t value, char* out) {
  // The separator is asked for once; an empty answer is asked for again.
  static char thousands[2];
  if (thousands[0] == 0) {
    char separator[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator);
    thousands[0] = separator[0];
  }
  char digits[16];
  FormatText(digits, "%u", value);
  char decimal[] = ".";
  NUMBERFMTA format = {0, 0, 3, decimal, thousands, 0};
  if (!GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits, &format, out, 20)) StrCopy(out, digits);
}
