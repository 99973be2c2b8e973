#include "ui/dialog_script.h"

#include "ui/window_script_host.h"

void RunDialogScriptPass(void* dialog, const char* scriptText, ScriptPass pass) {
  WindowScriptHost host(dialog);
  RunScriptPass(host, scriptText, pass);
}

void SaveDialogDestination(void* dialog, const char* destination) {
  WindowScriptHost host(dialog);
  SaveDestinationPath(host, destination);
}
