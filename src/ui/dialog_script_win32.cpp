/*
 * Wraps a dialog window in a WindowScriptHost so the portable script code can run its passes and
 * save the destination on it.
 */
#include "ui/dialog_script_win32.h"

#include "ui/window_script_host_win32.h"

void RunDialogScriptPass(void* dialog, const char* scriptText, ScriptPass pass) {
  WindowScriptHost host(dialog);
  RunScriptPass(host, scriptText, pass);
}

void SaveDialogDestination(void* dialog, const char* destination) {
  WindowScriptHost host(dialog);
  SaveDestinationPath(host, destination);
}
