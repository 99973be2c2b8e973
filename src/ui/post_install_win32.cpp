// The post-install actions on Windows. None of them reports a failure: a
// file that cannot be deleted is moved aside, a shortcut or a program that
// cannot be had is left out, and the installation goes on.
#include "ui/post_install_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "fs/folders.h"
#include "fs/name_masks.h"
#include "fs/path_parts.h"
#include "report/hooks.h"
#include "sfx/script.h"
#include "sfx/sfx_settings.h"
#include "support/charset.h"
#include "support/os_version.h"
#include "support/strings.h"
#include "ui/system_functions_win32.h"

namespace {

// The pauses after starting a program that is not an ".exe" (a document or
// a script opened by another program, which the installer cannot wait for).
constexpr DWORD TempModeSetupPause = 7000;
constexpr DWORD PresetupPause = 200;
constexpr DWORD SetupPause = 1000;
constexpr DWORD InputIdleWait = 2000;
constexpr DWORD WaitSlice = 10;
constexpr int32_t MaxAsideNames = 10000;

bool FileExists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Deletes a folder with everything in it through the shell.
void DeleteTree(const char* path) {
  char from[MAX_PATH + 2] = {};
  if (StrLen(path) >= MAX_PATH) return;
  StrCopy(from, path);  // the list ends with a second zero
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  OnDemand::SHFileOperationA(&operation);
}

// A file in use cannot be deleted but can often be renamed: it is moved to
// "name.N.tmp" and removed at the next restart.
void MoveAside(const char* path) {
  char aside[NameBufferSize + 32];
  for (int32_t i = 0; i < MaxAsideNames; ++i) {
    wsprintfA(aside, "%s.%d.tmp", path, i);
    if (!FileExists(aside)) break;
  }
  if (MoveFileA(path, aside) && NtMajorVersion() != 0)
    MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool GetSpecialFolderPath(char* path, int folderId) {
  path[0] = 0;
  LPITEMIDLIST list = nullptr;
  if (FAILED(OnDemand::SHGetSpecialFolderLocation(nullptr, folderId, &list))) return false;
  const bool found = OnDemand::SHGetPathFromIDListA(list, path) != FALSE;
  OnDemand::CoTaskMemFree(list);
  return found;
}

int FolderIdOfKind(char kind) {
  switch (kind) {
    case 'P': return CSIDL_PROGRAMS;
    case 'S': return CSIDL_STARTMENU;
    case 'T': return CSIDL_STARTUP;
    default: return CSIDL_DESKTOPDIRECTORY;
  }
}

bool CreateShortcutLink(const char* target, const char* linkPath, const char* description, const char* arguments,
                        const char* iconLocation) {
  const bool oleReady = SUCCEEDED(OnDemand::OleInitialize(nullptr));
  bool saved = false;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(OnDemand::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    link->SetPath(target);
    link->SetDescription(description);
    if (iconLocation != nullptr) link->SetIconLocation(iconLocation, 0);
    if (arguments != nullptr) link->SetArguments(arguments);
    char folder[NameBufferSize];
    DirectoryPart(target, folder, sizeof folder);
    if (folder[0] != 0) link->SetWorkingDirectory(folder);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      WCHAR wide[MAX_PATH] = {};
      if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH) != 0)
        saved = SUCCEEDED(file->Save(wide, TRUE));
      file->Release();
    }
    link->Release();
  }
  if (oleReady) OnDemand::OleUninitialize();
  return saved;
}

const char* TextOrNull(const char* text) {
  return text[0] != 0 ? text : nullptr;
}

}  // namespace

void DeleteByMask(const char* mask) {
  // The value is the script author's, but it is expanded with the user's
  // environment and joined to the destination the user typed: only names
  // below the destination are taken.
  if (!IsDestinationMask(mask)) return;
  char folder[NameBufferSize];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return;
  char pattern[NameBufferSize];
  StrCopyZ(pattern, folder, sizeof pattern);
  AddTrailingBackslash(pattern, sizeof pattern);
  if (StrLen(pattern) + StrLen(mask) >= sizeof pattern) return;
  StrCat(pattern, mask);
  char directory[NameBufferSize];
  DirectoryPart(pattern, directory, sizeof directory);

  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  const bool atRoot = IsDriveRootFolder(folder);
  const bool wildcards = HasWildcards(mask);
  do {
    if (StrEqual(found.cFileName, ".") || StrEqual(found.cFileName, "..")) continue;
    char path[NameBufferSize];
    if (StrLen(directory) + StrLen(found.cFileName) >= sizeof path) continue;
    StrCopy(StrCopy(path, directory), found.cFileName);
    SetFileAttributesA(path, 0);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && NtMajorVersion() != 4) {
      // A wildcard at a drive root would take whole folders of the system.
      if (atRoot && wildcards) break;
      DeleteTree(path);
    }
    if (FileExists(path) && !DeleteFileA(path)) MoveAside(path);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

void CreateScriptShortcut(const char* const fields[ScriptFieldCount]) {
  char target[ScriptPathSize];
  char arguments[ScriptPathSize];
  SplitShortcutTarget(fields[1], target, arguments, FileExists);
  char fullTarget[NameBufferSize];
  if (GetFullPathNameA(target, sizeof fullTarget, fullTarget, nullptr) == 0) StrCopyZ(fullTarget, target, sizeof fullTarget);

  char folder[ScriptPathSize];
  if (!GetSpecialFolderPath(folder, FolderIdOfKind(ShortcutKind(fields[0])))) return;
  AddTrailingBackslash(folder, sizeof folder);
  char linkPath[ScriptPathSize];
  if (!BuildLinkPath(folder, fields[2], fields[4], fields[1], linkPath)) return;
  char linkFolder[ScriptPathSize];
  DirectoryPart(linkPath, linkFolder, sizeof linkFolder);

  CreateFolderChain(linkPath, true);
  CreateShortcutLink(fullTarget, linkPath, TextOrNull(fields[3]), TextOrNull(arguments), TextOrNull(fields[5]));
  if (linkFolder[0] != 0) OnDemand::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, linkFolder, nullptr);
}

void RunSetupProgram(const char* commandText, bool isPresetup) {
  char program[ScriptPathSize];
  char parameters[ScriptPathSize];
  if (!SplitSetupCommand(commandText, program, parameters)) return;
  const SfxSettings& settings = Settings();
  // -sp is the user's own command line: it replaces what the script says.
  if (settings.setupParameters[0] != 0) StrCopyZ(parameters, settings.setupParameters, sizeof parameters);
  const char* verb = HasExtension(program, "inf") ? "Install" : nullptr;
  if (FileExists(program)) {
    char full[NameBufferSize];
    if (GetFullPathNameA(program, sizeof full, full, nullptr) != 0 && StrLen(full) < sizeof program)
      StrCopy(program, full);
  } else if (isPresetup) {
    char withExe[ScriptPathSize + 4];
    StrCopy(StrCopy(withExe, program), ".exe");
    if (!FileExists(withExe)) return;
  }

  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = program;
  info.lpParameters = TextOrNull(parameters);
  info.nShow = SW_SHOWNORMAL;
  if (!OnDemand::ShellExecuteExA(&info)) {
    // Once more as written, letting the shell explain a failure itself.
    char written[ScriptPathSize + 1];
    StrCopy(StrCopy(written, commandText[0] == '"' ? "\"" : ""), program);
    info.fMask &= ~SEE_MASK_FLAG_NO_UI;
    info.lpFile = written;
    if (!OnDemand::ShellExecuteExA(&info)) return;
  }

  const bool wait = isPresetup || settings.tempMode;
  HWND dialog = static_cast<HWND>(Interaction().messageOwner);
  bool hidden = false;
  if (wait) {
    if (dialog != nullptr && IsWindowVisible(dialog)) {
      ShowWindow(dialog, SW_HIDE);
      hidden = true;
    }
    if (info.hProcess != nullptr) {
      WaitForInputIdle(info.hProcess, InputIdleWait);
      WaitForProcess(info.hProcess);
    }
  }
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  if (!HasExtension(program, "exe"))
    Sleep(isPresetup ? PresetupPause : settings.tempMode ? TempModeSetupPause : SetupPause);
  if (hidden) ShowWindow(dialog, SW_SHOWNORMAL);
}

void WaitForProcess(void* process) {
  while (WaitForSingleObject(static_cast<HANDLE>(process), WaitSlice) == WAIT_TIMEOUT) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
}

void DeleteTempFolder() {
  if (Settings().tempDeclined) return;
  char folder[NameBufferSize];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return;
  const char* name = NamePart(folder);
  if (StrLen(name) < 6 || StrCompareNoCaseN(name, "MoqSFX", 6) != 0) return;
  SetCurrentDirectoryA("..");
  DeleteTree(folder);
}
