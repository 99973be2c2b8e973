// The message catalog's translation, scale and layout applied to the
// installer's dialogs.
#pragma once

#include <cstdint>

// Every dialog procedure of the installer calls this first with each
// message (`dialog` an HWND): at WM_SETFONT it applies the right-to-left
// layout, at WM_INITDIALOG it translates and scales the dialog made from
// the template `templateName`.
void DialogTranslationHook(void* dialog, uint32_t message, const char* templateName);
