/*
 * Runs the system's open or save file dialog for ChooseFile: BuildFilter lays out the filter list,
 * the dialog opens on the caller's path or in the current folder, and a rejected initial name gets
 * one more try with no name.
 */
#include <windows.h>
#include <commdlg.h>

#include "fs/path_parts.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/memory.h"
#include "support/strings.h"
#include "ui/dialogs_win32.h"
#include "ui/system_functions_win32.h"

namespace {

// Pairs of description and pattern, each zero-terminated, closed by an
// extra zero: the form the common dialog wants. Returns false when they do
// not fit.
bool BuildFilter(char* out, size_t size, const char* firstPattern) {
  const char* parts[4] = {firstPattern, firstPattern, LoadText(MsgAllFiles), "*"};
  size_t length = 0;
  // Starting at 2 skips the first pair without measuring a null pattern. With "*.txt" the output
  // is "*.txt\0*.txt\0", then the loaded all-files text and "\0*\0", then the closing "\0".
  for (int i = firstPattern ? 0 : 2; i < 4; i++) {
    const size_t partLength = StrLen(parts[i]);
    // The 2 covers this part's zero and the closing zero, so the write at out[length] stays inside
    // the buffer.
    if (length + partLength + 2 > size) return false;
    MemCopy(out + length, parts[i], partLength + 1);
    length += partLength + 1;
  }
  out[length] = 0;
  return true;
}

}  // namespace

bool ChooseFile(HWND owner, const char* title, char* path, bool save, const char* firstPattern) {
  char filter[2 * NameBufferSize + 64];
  // If the first pattern does not fit, only the all-files pair is offered.
  if (!BuildFilter(filter, sizeof filter, firstPattern)) BuildFilter(filter, sizeof filter, nullptr);
  char folder[NameBufferSize] = {};
  // When the name starts after the beginning of the path, the path has a folder to open in;
  // otherwise the current directory is used.
  const bool hasFolder = NamePart(path) != path;
  if (!hasFolder) GetCurrentDirectoryA(sizeof folder, folder);

  OPENFILENAMEA dialog = {};
  // The size of the original structure, which every system understands.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.hInstance = ModuleInstance();
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = NameBufferSize;
  dialog.lpstrTitle = title;
  dialog.lpstrInitialDir = hasFolder ? nullptr : folder;
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  BOOL chosen = save ? OnDemand::GetSaveFileNameA(&dialog) : OnDemand::GetOpenFileNameA(&dialog);
  // If the initial name is rejected, the dialog is retried once with an empty name.
  if (!chosen && OnDemand::CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    path[0] = 0;
    chosen = save ? OnDemand::GetSaveFileNameA(&dialog) : OnDemand::GetOpenFileNameA(&dialog);
  }
  return chosen != FALSE;
}
