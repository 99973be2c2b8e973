/*
 * Text rules behind the post-install actions: splitting a "Setup" command into program and
 * parameters, splitting a "Shortcut" target field into target and arguments, building the link's
 * path, and checking "Delete" masks and the current folder. StaysBelow is shared by the link
 * subfolder and the delete mask checks. Every scan steps with NextChar, so a trail byte of a
 * double-byte character is never taken for a quote, blank, slash or backslash.
 */
#include "sfx/post_install.h"

#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/dbcs.h"
#include "support/strings.h"

namespace {

bool IsDotDotPart(const char* part, const char* end) {
  return end - part == 2 && part[0] == '.' && part[1] == '.';
}

// A relative path that stays below where it starts: no root, no drive, no
// ".." part.
bool StaysBelow(const char* path) {
  // Any ":" is refused, not only a drive letter's.
  if (path[0] == '\\' || path[0] == '/' || HasDriveLetter(path) || StrChrPath(path, ':') != nullptr) return false;
  const char* part = path;
  // `part` marks where the current part starts; each separator or the end closes it, e.g. "a\..\b"
  // fails when the second part closes.
  for (const char* p = path;; p = NextChar(p)) {
    if (*p == 0 || *p == '\\' || *p == '/') {
      if (IsDotDotPart(part, p)) return false;
      if (*p == 0) return true;
      part = p + 1;
    }
  }
}

}  // namespace

bool SplitSetupCommand(const char* commandText, char* program, char* parameters) {
  program[0] = 0;
  parameters[0] = 0;
  if (StrLen(commandText) >= MaxSetupCommandLength) return false;
  char work[ScriptPathSize];
  StrCopyZ(work, commandText, sizeof work);
  for (char* p = work; *p != 0; p = NextChar(p)) {
    if (*p == '"') {
      char* close = StrChrDbcs(p + 1, '"');
      if (close == nullptr) break;
      *close = ' ';
      p = close;
    }
    if (*p == ' ') {
      StrCopyZ(parameters, p + 1, ScriptPathSize);
      *p = 0;
      break;
    }
    char* next = NextChar(p);
    // A "/" right after a character ends the name: "setup.exe/s" gives "setup.exe" and "/s".
    if (*next == '/') {
      StrCopyZ(parameters, next, ScriptPathSize);
      *next = 0;
      break;
    }
  }
  StrCopyZ(program, work[0] == '"' ? work + 1 : work, ScriptPathSize);
  return true;
}

void SplitShortcutTarget(const char* field, char* target, char* arguments, bool (*exists)(const char*)) {
  arguments[0] = 0;
  if (field[0] == '"') {
    const char* close = field[1] != 0 ? StrChrDbcs(field + 1, '"') : nullptr;
    if (close == nullptr) {
      StrCopyZ(target, field + 1, ScriptPathSize);
      return;
    }
    // The size stops the copy just before the closing quote.
    StrCopyZ(target, field + 1, size_t(close - field));
    StrCopyZ(arguments, close + 1, ScriptPathSize);
    return;
  }
  StrCopyZ(target, field, ScriptPathSize);
  if (exists(field)) return;
  const char* split = nullptr;
  char prefix[ScriptPathSize];
  // Keeps the last blank or "/" whose prefix exists: for "C:\Program Files\app.exe -x" the prefix
  // "C:\Program" fails and the full path succeeds, giving "-x".
  for (const char* p = field; *p != 0; p = NextChar(p)) {
    if (*p != ' ' && *p != '/') continue;
    StrCopyZ(prefix, field, size_t(p - field) + 1 < sizeof prefix ? size_t(p - field) + 1 : sizeof prefix);
    if (exists(prefix)) split = p;
  }
  if (split == nullptr) return;
  StrCopyZ(target, field, size_t(split - field) + 1);
  // A "/" split keeps the slash in the arguments; a blank split drops the blanks.
  if (*split == '/') {
    StrCopyZ(arguments, split, ScriptPathSize);
    return;
  }
  while (*split == ' ') ++split;
  StrCopyZ(arguments, split, ScriptPathSize);
}

bool BuildLinkPath(const char* folder, const char* subfolder, const char* linkName, const char* targetField,
                   char* linkPath) {
  if (subfolder[0] != 0 && !StaysBelow(subfolder)) return false;
  const char* name = NamePart(linkName[0] != 0 ? linkName : targetField);
  const bool addExtension = !HasExtension(name, "lnk");
  // Reserves room for the backslash and ".lnk" even when neither is added.
  const size_t length = StrLen(folder) + StrLen(subfolder) + 1 + StrLen(name) + 4;
  if (name[0] == 0 || length >= ScriptPathSize) return false;
  char* end = StrCopy(linkPath, folder);
  if (subfolder[0] != 0) {
    end = StrCopy(end, subfolder);
    end = StrCopy(end, "\\");
  }
  end = StrCopy(end, name);
  if (addExtension) StrCopy(end, ".lnk");
  return true;
}

bool IsDestinationMask(const char* mask) {
  return mask[0] != 0 && StaysBelow(mask);
}

bool IsDriveRootFolder(const char* folder) {
  const size_t length = StrLen(folder);
  // "C:\" and shorter count as a root.
  if (length < 4) return true;
  char root[NameBufferSize];
  GetPathRoot(folder, root);
  return StrLen(root) >= length;
}

char ShortcutKind(const char* field) {
  const char kind = UpperOemChar(field[0]);
  return kind == 'P' || kind == 'S' || kind == 'T' ? kind : 'D';
}
