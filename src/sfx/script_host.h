// What the script's commands do outside the parser: the settings they
// change, the dialog they retitle or fill, the questions they ask, the
// registry, the temporary folder and the post-install actions. The installer's host works on a
// dialog window (window_script_host.h); tests record the calls.
#pragma once

#include <cstddef>

#include "sfx/sfx_settings.h"

// Buffers handed to the host hold this many bytes.
constexpr size_t ScriptPathSize = 1024;

// Fields 1 to 6 of a "Shortcut" line.
constexpr int ScriptFieldCount = 6;

class ScriptHost {
public:
  // The settings that "Silent", "Overwrite", "Path", "Text", "License",
  // "TempMode" and "SavePath" change and the later passes read.
  virtual SfxSettings& InstallerSettings() = 0;
  // The window of the pass: its title ("Title"; the licence dialog's for
  // "License").
  virtual void SetTitle(const char* title) = 0;
  // The destination field's text, and one more entry of its list.
  virtual void SetDestination(const char* path) = 0;
  virtual void AddDestinationChoice(const char* path) = 0;
  // A Yes/No question owned by the window; true for Yes.
  virtual bool AskYesNo(const char* question, const char* title) = 0;
  // Ends the window (a dialog) with `result`.
  virtual void EndWindow(int result) = 0;

  // The folder for programs, as the system names it; false when unknown.
  virtual bool ReadProgramFilesFolder(char* out, size_t size) = 0;
  // The destination remembered under `valueName`, and remembering one.
  virtual bool ReadSavedPath(const char* valueName, char* out, size_t size) = 0;
  virtual void WriteSavedPath(const char* valueName, const char* path) = 0;
  // The system's folder for temporary files.
  virtual bool ReadTempFolder(char* out, size_t size) = 0;
  virtual bool PathExists(const char* path) = 0;

  // The post-install actions; failures are silent.
  virtual void DeleteByMask(const char* mask) = 0;
  virtual void CreateShortcut(const char* const fields[ScriptFieldCount]) = 0;
  virtual void RunSetupProgram(const char* commandText, bool isPresetup) = 0;

protected:
  ~ScriptHost() = default;
};
