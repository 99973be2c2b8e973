/*
 * Applies the message catalog to each dialog as it is created. TranslateDialog resizes the dialog
 * by the catalog's scale, translates its title and up to 512 child texts, and moves each child to
 * where ScaleChildPlacement puts it. DialogTranslationHook sends WM_INITDIALOG there and sets the
 * right-to-left layout at WM_SETFONT.
 */
#include "ui/dialog_translation_win32.h"

#include <windows.h>

#include "sfx/dialog_translation.h"
#include "sfx/message_catalog.h"

namespace {

constexpr int32_t WindowTextSize = 1024;
constexpr int32_t MaxTranslatedChildren = 512;

ScreenRect RectOf(const RECT& rect) {
  return {int32_t(rect.left), int32_t(rect.top), int32_t(rect.right), int32_t(rect.bottom)};
}

void TranslateWindowText(HWND window, const char* templateName) {
  char text[WindowTextSize];
  // A window with empty or unreadable text is left as it is.
  if (GetWindowTextA(window, text, sizeof text) <= 0) return;
  // The text is translated in place, in the buffer it was read into.
  TranslateText(Catalog(), text, text, sizeof text, templateName, DialogSelector);
  SetWindowTextA(window, text);
}

void TranslateDialog(HWND dialog, const char* templateName) {
  int32_t widthPercent = 100, heightPercent = 100;
  // When there is no scale entry, both percentages stay 100.
  const bool scaled = DialogScale(Catalog(), templateName, widthPercent, heightPercent);
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  // Window rectangles end outside the window (right and bottom exclusive),
  // so a difference is already a size: no pixel is added, and a percentage
  // of 100 leaves a size exactly as it was.
  const int32_t frameWidth = (window.right - window.left) - client.right;
  int32_t frameHeight = (window.bottom - window.top) - client.bottom;
  // The client area is scaled and the frame kept: a client 300 wide at 120% with a frame of 16
  // gives an outer width of 376.
  if (scaled)
    SetWindowPos(dialog, nullptr, 0, 0, client.right * widthPercent / 100 + frameWidth,
                 client.bottom * heightPercent / 100 + frameHeight, SWP_NOMOVE | SWP_NOZORDER);
  // The window rectangle was read before the resize, so children are placed relative to the
  // dialog's old position.
  TranslateWindowText(dialog, templateName);
  // ScaleChildPlacement expects the frame height less the dialog frame.
  frameHeight -= GetSystemMetrics(SM_CYDLGFRAME);

  HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  // The count limit and the check for a return to the first child keep the walk finite.
  for (int32_t count = 0; child != nullptr && count < MaxTranslatedChildren; ++count) {
    TranslateWindowText(child, templateName);
    if (scaled) {
      RECT rect;
      GetWindowRect(child, &rect);
      const ChildPlacement placement =
          ScaleChildPlacement(RectOf(rect), RectOf(window), frameWidth, frameHeight, widthPercent, heightPercent);
      SetWindowPos(child, nullptr, placement.x, placement.y, placement.width, placement.height, SWP_NOZORDER);
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

}  // namespace

void DialogTranslationHook(void* dialog, uint32_t message, const char* templateName) {
  HWND window = static_cast<HWND>(dialog);
  if (message == WM_SETFONT && Catalog().rtl) {
    // The layout style is set at WM_SETFONT, before WM_INITDIALOG translates and scales the
    // dialog.
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  } else if (message == WM_INITDIALOG) {
    TranslateDialog(window, templateName);
  }
}
