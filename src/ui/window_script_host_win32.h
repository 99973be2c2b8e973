// The installer's ScriptHost: the script's commands act on a dialog window
// (the start dialog, or the licence dialog for "License"; none for
// "Setup"), the registry and the post-install actions. Windows only
// (window_script_host_win32.cpp).
#pragma once

#include "sfx/script_host.h"

// Control id of the start dialog's destination field (a combo box).
constexpr int DestinationFieldId = 101;

class WindowScriptHost final : public ScriptHost {
public:
  // `window` is an HWND, null for a pass without a window.
  explicit WindowScriptHost(void* window) : window_(window) {}

  SfxSettings& InstallerSettings() override;
  void SetTitle(const char* title) override;
  void SetDestination(const char* path) override;
  void AddDestinationChoice(const char* path) override;
  bool AskYesNo(const char* question, const char* title) override;
  void EndWindow(int result) override;
  bool ReadProgramFilesFolder(char* out, size_t size) override;
  bool ReadSavedPath(const char* valueName, char* out, size_t size) override;
  void WriteSavedPath(const char* valueName, const char* path) override;
  bool ReadTempFolder(char* out, size_t size) override;
  bool PathExists(const char* path) override;
  void DeleteByMask(const char* mask) override;
  void CreateShortcut(const char* const fields[ScriptFieldCount]) override;
  void RunSetupProgram(const char* commandText, bool isPresetup) override;

private:
  void* window_;
};
