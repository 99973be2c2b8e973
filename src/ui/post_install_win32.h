// The post-install actions on the real system: deleting by mask, shell
// links, starting programs and waiting for them, removing the "TempMode"
// folder. They run with the destination as the current folder and report
// nothing.
#pragma once

#include "sfx/post_install.h"

void DeleteByMask(const char* mask);
void CreateScriptShortcut(const char* const fields[ScriptFieldCount]);
void RunSetupProgram(const char* commandText, bool isPresetup);
// `process` is a process handle; returns when it has ended. Pending window
// messages are removed every 10 ms, not dispatched.
void WaitForProcess(void* process);
// Removes the "TempMode" folder when it is the current folder.
void DeleteTempFolder();
