#include "app/overwrite.h"
#include "fs/file_handle.h"
#include "fs/folder_scan.h"
#include "fs/folders.h"
#include "fs/name_masks.h"
#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/strings.h"

namespace {

// `name` with its name part replaced by `newPart`, into `out`
// (NameBufferSize). False when it does not fit.
bool ReplaceNamePart(const char* name, const char* newPart, char* out) {
  size_t folderLength = static_cast<size_t>(NamePart(name) - name);
  if (folderLength + StrLen(newPart) >= NameBufferSize) return false;
  StrCopyZ(out, name, folderLength + 1);
  StrCat(out, newPart);
  return true;
}

// A free "rtmp<n>" beside `name`, n = 0, 123, 246, ... below 10000.
bool FindTemporaryName(const char* name, char* out) {
  for (int number = 0; number < 10000; number += 123) {
    char part[NameBufferSize];
    FormatText(part, "rtmp%d", number);
    if (!ReplaceNamePart(name, part, out)) return false;
    if (!Exists(out)) return true;
  }
  return false;
}

}  // namespace

bool ResolveShortNameClash(const char* name, const char16_t* nameW) {
  FoundEntry found;
  if (!FindSingle(NamePair(name, nameW), found) || found.shortName[0] == 0) return false;
  const char* longName = NamePart(found.narrowPath);
  if (CompareNames(longName, found.shortName) == 0) return false;
  if (CompareNames(NamePart(name), found.shortName) != 0) return false;

  char temporary[NameBufferSize], longPath[NameBufferSize];
  if (!FindTemporaryName(name, temporary) || !ReplaceNamePart(name, longName, longPath))
    return false;
  if (!RenameByName(longPath, temporary)) return false;
  // While the alias is held by a placeholder, moving the file back makes
  // the system give it a new alias.
  FileHandle placeholder;
  bool holdsAlias = !Exists(name) && placeholder.Create(name);
  RenameByName(temporary, longPath);
  if (holdsAlias) placeholder.CloseAndDelete();
  return true;
}
