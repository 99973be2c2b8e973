// The installer's process-wide settings: filled by the command line at
// program start and by the script's passes, read by the install flow, the
// prompts and the post-install actions.
#pragma once

#include <cstdint>

#include "crypt/password.h"
#include "support/strings.h"

struct SfxSettings {
  // 0: the normal dialog; 1: no dialog, no licence, no text; 2: the dialog
  // starts the installation by itself with the destination field disabled;
  // 3 to 9: as 2 with the field enabled.
  int32_t silentMode = 0;
  // Set by -s, -s1 or -s2: suppresses the "TempMode" question.
  bool silentFromCommandLine = false;
  // Extract into a new temporary folder, wait for "Setup", delete the
  // folder at exit.
  bool tempMode = false;
  // Remember the chosen destination in the registry.
  bool savePath = false;
  bool overwriteAll = false;
  bool skipExisting = false;
  // What "Path" resolved to, before a saved destination replaced it.
  char defaultDestination[NameBufferSize] = {};
  // Heap texts (MemAlloc) for the start dialog's panel and the licence; the
  // dialog that shows one frees it (MemFree) and sets it back to null.
  char* introText = nullptr;
  char* licenseText = nullptr;
  // The user refused the "TempMode" question: the folder is not deleted.
  bool tempDeclined = false;
  // -d: when non-empty, "Path" is ignored.
  char destinationOverride[NameBufferSize] = {};
  char password[PasswordBufferSize] = {};
  // Whether `password` came from -p. Only such a password may be handed on
  // the elevated copy's command line, where other processes can read it.
  bool passwordFromCommandLine = false;
  // -sp: replaces the parameters of "Setup" and "Presetup".
  char setupParameters[NameBufferSize] = {};
  // -el: this instance was started elevated.
  bool elevated = false;
  // -mtN: threads that decode the archive; 0 (the default): one per core.
  int32_t decodeThreads = 0;
};

// The one instance. A process runs one installation, and its settings are
// read from Win32 dialog and window procedures, which take no context of
// ours; the script reaches them through ScriptHost::InstallerSettings.
SfxSettings& Settings();

// Frees the texts and puts every field back to its default; wipes the
// password.
void ResetSettings();
