#include "ui/message_log_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "report/hooks.h"
#include "report/messages.h"
#include "sfx/install_flow.h"
#include "sfx/install_state.h"
#include "support/charset.h"
#include "support/strings.h"
#include "ui/html_view_win32.h"
#include "ui/resource_ids_win32.h"

namespace {

// Far past any text the panel can hold: puts the caret at the end.
constexpr WPARAM EndOfText = 100000000;
constexpr COLORREF ErrorColour = RGB(160, 0, 0);

HWND Panel() {
  HWND dialog = static_cast<HWND>(Install().mainWindow);
  return dialog ? GetDlgItem(dialog, IDC_START_PANEL) : nullptr;
}

// The introduction leaves the panel for good when the first line arrives.
void StartLog(HWND panel) {
  InstallState& state = Install();
  if (state.startView) DestroyHtmlWindow(*state.startView);
  ShowWindow(panel, SW_SHOW);
  SendMessageA(panel, EM_SETSEL, 0, -1);
  SendMessageA(panel, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  state.logStarted = true;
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

}  // namespace

void AppendLogLine(bool isError, const char* text) {
  HWND panel = Panel();
  if (!panel) return;
  if (!Install().logStarted) StartLog(panel);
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
