// The installer script's passes as the dialogs run them: each on the
// window it acts on (the start or licence dialog; none for "Setup").
#pragma once

#include "sfx/dialog_translation.h"
#include "sfx/script.h"

void RunDialogScriptPass(void* dialog, const char* scriptText, ScriptPass pass);
// Remembers the accepted destination when the script asked for it.
void SaveDialogDestination(void* dialog, const char* destination);
