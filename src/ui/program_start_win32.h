// The installer's process: from the command line to the exit code.
#pragma once

// Reads the command line, publishes "sfxcmd" and "sfxname", loads the
// resources, runs the start dialog (inside which everything happens),
// cleans up, waits for an elevated copy if one was started, and ends the
// process. Never returns.
[[noreturn]] void ProgramMain();

// Sends the driver's reports and questions to the installer's dialogs.
void InstallDialogHooks();
