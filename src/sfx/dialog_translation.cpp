#include "sfx/dialog_translation.h"

ChildPlacement ScaleChildPlacement(const ScreenRect& child, const ScreenRect& window, int32_t frameWidth,
                                   int32_t frameHeight, int32_t widthPercent, int32_t heightPercent) {
  // The percentages are at most 1000 (DialogScale) and the rectangles are
  // on a screen, so no product here leaves 32 bits.
  ChildPlacement placement;
  placement.x = ((child.left - window.left) - frameWidth / 2) * widthPercent / 100;
  placement.y = ((child.top - window.top) - frameHeight) * heightPercent / 100;
  placement.width = (child.right - child.left) * widthPercent / 100;
  placement.height = (child.bottom - child.top) * heightPercent / 100;
  return placement;
}
