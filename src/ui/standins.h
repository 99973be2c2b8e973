// Temporary stand-ins for the parts of the installer script's Win32 side
// that are being written beside the dialogs (the script host of a dialog
// window, the dialog translation, waiting for and removing what the script
// started). Each goes as soon as the real one lands.
#pragma once

#include <cstdint>

#include "ui/script.h"

// Runs a script pass on a dialog window (the start or licence dialog; null
// for none).
void RunDialogScriptPass(void* dialog, const char* scriptText, ScriptPass pass);
// Remembers the accepted destination when the script asked for it.
void SaveDialogDestination(void* dialog, const char* destination);
void DialogTranslationHook(void* dialog, uint32_t message, const char* templateName);
