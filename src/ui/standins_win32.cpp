/*
 * Gives empty bodies for the dialog script pass, saving the destination, the translation hook and
 * removing the temporary folder, and waits on a process by polling it every 10 ms.
 */
#include "ui/standins.h"

#include <windows.h>

#include "ui/post_install.h"

void RunDialogScriptPass(void*, const char*, ScriptPass) {}
void SaveDialogDestination(void*, const char*) {}
void DialogTranslationHook(void*, uint32_t, const char*) {}

void DeleteTempFolder() {}

void WaitForProcess(void* process) {
  // Each 10 ms slice removes one pending window message without dispatching it.
  while (WaitForSingleObject(static_cast<HANDLE>(process), 10) == WAIT_TIMEOUT) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
}
