// Dialogs through the message catalog: titles and control texts
// translated, the dialog and its controls enlarged by the catalog's scale
// entry, and the right-to-left layout. The arithmetic is portable; the
// hook that applies it to windows is Win32 (dialog_translation_win32.cpp).
#pragma once

#include <cstdint>

struct ScreenRect {
  int32_t left, top, right, bottom;
};

struct ChildPlacement {
  int32_t x, y, width, height;
};

// Where a child control goes in a dialog scaled by the percentages: its
// window rectangle `child` and the dialog's `window` in screen
// coordinates (right and bottom exclusive, as Windows gives them), the dialog's frame sizes as measured before scaling (the
// height less the dialog frame).
ChildPlacement ScaleChildPlacement(const ScreenRect& child, const ScreenRect& window, int32_t frameWidth,
                                   int32_t frameHeight, int32_t widthPercent, int32_t heightPercent);

// Every dialog procedure of the installer calls this first with each
// message (`dialog` an HWND): at WM_SETFONT it applies the right-to-left
// layout, at WM_INITDIALOG it translates and scales the dialog made from
// the template `templateName`.
void DialogTranslationHook(void* dialog, uint32_t message, const char* templateName);
