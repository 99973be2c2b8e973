/*
 * Implements the script host over a dialog handle that may be null. Window commands act on the
 * dialog when there is one; in a windowless install the title and destination go into the shared
 * install state instead, and otherwise they are dropped. Registry reads share ReadRegistryString,
 * which terminates its result; saved paths live under a per-user key, the program-files folder
 * under the machine key. Files, shortcuts and setup programs are forwarded to the post-install
 * functions.
 */
#include "ui/window_script_host_win32.h"

#include <windows.h>

#include "sfx/install_state.h"
#include "support/strings.h"
#include "ui/post_install_win32.h"

namespace {

const char* const SavedPathKey = "Software\\Pelkon SFX";
const char* const WindowsVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// A string value, terminated within `size` whatever the registry holds.
bool ReadRegistryString(HKEY root, const char* key, const char* valueName, char* out, size_t size) {
  HKEY opened;
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  // One byte is held back for the terminator, so size must be at least 1; with size 260 the
  // registry may write 259 bytes and out[259] stays free.
  DWORD bytes = DWORD(size - 1);
  // Only string types are accepted; an expandable string is returned with its variables
  // unexpanded.
  const bool read = RegQueryValueExA(opened, valueName, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) ==
                        ERROR_SUCCESS &&
                    (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(opened);
  if (!read) return false;
  // On success bytes is at most size - 1 and counts any terminator the value has: a 5-character
  // value stored with its null gives bytes 6 and out[6] = 0, one stored without gives out[5] = 0.
  out[bytes < size ? bytes : size - 1] = 0;
  return true;
}

}  // namespace

// The stub has one installation, whose settings the whole process shares.
SfxSettings& WindowScriptHost::InstallerSettings() {
  return Settings();
}

void WindowScriptHost::SetTitle(const char* title) {
  if (window_ != nullptr) {
    SetWindowTextA(static_cast<HWND>(window_), title);
  } else if (Install().windowless) {
    StrCopyZ(Install().title, title, sizeof Install().title);
  }
}

void WindowScriptHost::SetDestination(const char* path) {
  if (window_ != nullptr) {
    SetDlgItemTextA(static_cast<HWND>(window_), DestinationFieldId, path);
  } else if (Install().windowless) {
    StrCopyZ(Install().destination, path, sizeof Install().destination);
  }
}

// Without the dialog the choices are dropped: it appears only after the run,
// with the destination field disabled.
void WindowScriptHost::AddDestinationChoice(const char* path) {
  if (window_ != nullptr)
    SendDlgItemMessageA(static_cast<HWND>(window_), DestinationFieldId, CB_ADDSTRING, 0, LPARAM(path));
}

bool WindowScriptHost::AskYesNo(const char* question, const char* title) {
  // With a null window_ the message box has no owner.
  return MessageBoxA(static_cast<HWND>(window_), question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void WindowScriptHost::EndWindow(int result) {
  if (window_ != nullptr) EndDialog(static_cast<HWND>(window_), result);
}

bool WindowScriptHost::ReadProgramFilesFolder(char* out, size_t size) {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, WindowsVersionKey, "ProgramFilesDir", out, size);
}

bool WindowScriptHost::ReadSavedPath(const char* valueName, char* out, size_t size) {
  return ReadRegistryString(HKEY_CURRENT_USER, SavedPathKey, valueName, out, size);
}

void WindowScriptHost::WriteSavedPath(const char* valueName, const char* path) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SavedPathKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  // The length counts the terminator, as REG_SZ data should; a failed write goes unreported.
  RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), DWORD(StrLen(path) + 1));
  RegCloseKey(key);
}

bool WindowScriptHost::ReadTempFolder(char* out, size_t size) {
  // GetTempPathA returns the length without the terminator when the path fits and the size needed
  // otherwise, so length < size means it fit: size 10 with a 15-character path returns 16 and
  // gives false.
  const DWORD length = GetTempPathA(DWORD(size), out);
  return length != 0 && length < size;
}

bool WindowScriptHost::PathExists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The global qualifier is needed, since an unqualified name inside the member would find the
// member itself.
void WindowScriptHost::DeleteByMask(const char* mask) {
  ::DeleteByMask(mask);
}

void WindowScriptHost::CreateShortcut(const char* const fields[ScriptFieldCount]) {
  CreateScriptShortcut(fields);
}

void WindowScriptHost::RunSetupProgram(const char* commandText, bool isPresetup) {
  ::RunSetupProgram(commandText, isPresetup);
}
