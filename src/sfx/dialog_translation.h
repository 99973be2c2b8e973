// Dialogs through the message catalog: titles and control texts
// translated, the dialog and its controls enlarged by the catalog's scale
// entry, and the right-to-left layout. The arithmetic is portable; the
// hook that applies it to windows is Win32 (ui/dialog_translation_win32.h).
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
