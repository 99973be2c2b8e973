/*
 * Implements the path rules the other code calls. They take paths apart, strip a path of its
 * drive, network prefix and anything up to a "\..\", check and repair names, match masks, and list
 * folders. Listing goes from DirectoryScan::Next or FindSingle through FindOne to OsFindFirst or
 * OsFindNext. FindOne picks the wide or narrow search by the system, splices each found name into
 * the search path, and fills a FoundEntry with both forms and converted times. DirectoryScan keeps
 * the mask and the open search handle between calls to Next.
 */
#include "fs/paths.h"

#include "format/file_attributes.h"
#include "fs/os_find.h"
#include "support/charset.h"
#include "support/memory.h"
#include "support/os_version.h"

namespace {

// Refused besides control characters; ':' and a space before a separator are judged by position
// instead.
const char InvalidNameChars[] = "?*<>|\"";

// Scans a narrow path character by character; `visit` returns false to stop.
template <typename Visit>
void ForEachChar(const char* path, Visit visit) {
  for (const char* p = path; *p != 0; p = StepChar(p)) {
    if (!visit(p)) return;
  }
}

// True only in a multi-byte code page and for a byte marked as a lead byte there, so NamePart
// reads path[1] as a drive colon only when path[0] is a whole character.
bool IsLeadByte(char c) {
  return Dbcs().multiByte && Dbcs().leadByte[static_cast<uint8_t>(c)];
}

// Reads at most four units, and the && stops at the first mismatch; a terminator matches neither
// '.' nor a separator, so a short string is never read past its end.
template <typename Char>
bool IsDotDotSegment(const Char* p) {
  return IsPathSeparator(p[0]) && p[1] == '.' && p[2] == '.' && IsPathSeparator(p[3]);
}

// The start of the network path's remainder after "\\server\share\", or
// `path` itself when it is no complete network prefix.
template <typename Char>
const Char* SkipServerAndShare(const Char* path) {
  // Only backslashes count here: "\\srv\share\a\b" gives "a\b", while "\\srv\share" with no
  // separator after the share is no complete prefix and gives path itself.
  if (path[0] != '\\' || path[1] != '\\') return path;
  const Char* p = path + 2;
  while (*p != 0 && *p != '\\') p++;
  if (*p == 0) return path;
  p++;
  while (*p != 0 && *p != '\\') p++;
  return *p == 0 ? path : p + 1;
}

// Both widths share one walk: the wide form also applies the network rule
// right after a drive prefix, within the same pass.
template <typename Char>
const Char* SafeStart(const Char* path, bool networkAfterDrive) {
  // First, everything up to and including the last "\..\" or "/../" is dropped, so "a\..\..\b"
  // starts at "b". Each round then removes a leading "X:" (in wide mode with a network prefix
  // right after it), or else a network prefix, and then a run of separators and dots up to its
  // last separator. The rounds stop when one removes nothing: "C:\.\x" gives "x", and "../a" gives
  // "a".
  const Char* start = path;
  for (const Char* p = path; *p != 0; p++) {
    if (IsDotDotSegment(p)) start = p + 4;
  }
  while (*start != 0) {
    const Char* s = start;
    if (start[1] == ':') {
      s += 2;
      if (networkAfterDrive) s = SkipServerAndShare(s);
    } else {
      s = SkipServerAndShare(s);
    }
    for (const Char* q = s; *q != 0 && (IsPathSeparator(*q) || *q == '.'); q++) {
      if (IsPathSeparator(*q)) s = q + 1;
    }
    if (s == start) break;
    start = s;
  }
  return start;
}

template <typename Char>
const Char* FinishSafePath(const Char* path, const Char* start, Char* out) {
  // A remainder of exactly "..", as from ".." or "C:..", which the rounds leave alone because no
  // separator follows, becomes empty.
  if (start[0] == '.' && start[1] == '.' && start[2] == 0) start += 2;
  if (out == nullptr) return start;
  // Copying forward is safe when out is path itself: start never lies
  // before it.
  size_t i = 0;
  // At most NameBufferSize - 1 units are copied, so a longer remainder is cut, and out is always
  // terminated. The return is out only when writing in place. With a separate out it is the
  // remainder inside path, which is not cut.
  for (; i < NameBufferSize - 1 && start[i] != 0; i++) out[i] = start[i];
  out[i] = 0;
  return out == path ? out : start;
}

bool ContainsWildcard(const char* text) {
  return StrChrPath(text, '*') != nullptr || StrChrPath(text, '?') != nullptr;
}

// Case is ignored through CompareNamesN, so "C:\Dir\x" begins with "c:\dir".
bool BeginsWith(const char* text, const char* prefix) {
  size_t length = StrLen(prefix);
  return StrLen(text) >= length && CompareNamesN(text, prefix, length) == 0;
}

}  // namespace

const char* NamePart(const char* path) {
  const char* name = path;
  ForEachChar(path, [&](const char* p) {
    if (IsPathSeparator(static_cast<uint8_t>(*p))) name = p + 1;
    return true;
  });
  // "C:name" gives "name"; "C:\dir\name" is settled by the separator rule instead.
  if (name == path && path[0] != 0 && !IsLeadByte(path[0]) && path[1] == ':') name = path + 2;
  return name;
}

char* NamePart(char* path) {
  return const_cast<char*>(NamePart(static_cast<const char*>(path)));
}

const char16_t* NamePartW(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p != 0; p++) {
    if (IsPathSeparator(*p)) name = p + 1;
  }
  if (name == path && path[0] != 0 && path[1] == u':') name = path + 2;
  return name;
}

char16_t* NamePartW(char16_t* path) {
  return const_cast<char16_t*>(NamePartW(static_cast<const char16_t*>(path)));
}

// Stepping by whole characters returns a double-byte last character's lead byte; an empty path
// returns path, pointing at the terminator.
const char* LastChar(const char* path) {
  const char* last = path;
  ForEachChar(path, [&](const char* p) {
    last = p;
    return true;
  });
  return last;
}

const char16_t* LastCharW(const char16_t* path) {
  size_t length = WStrLen(path);
  return length == 0 ? path : path + length - 1;
}

const char* ExtensionPos(const char* path) {
  const char* dot = nullptr;
  ForEachChar(NamePart(path), [&](const char* p) {
    if (*p == '.') dot = p;
    return true;
  });
  return dot;
}

char* ExtensionPos(char* path) {
  return const_cast<char*>(ExtensionPos(static_cast<const char*>(path)));
}

bool HasExtension(const char* path, const char* ext) {
  const char* dot = ExtensionPos(path);
  return dot != nullptr && StrCompareNoCase(dot + 1, ext) == 0;
}

// The wide form decides when present; a pair with neither form has no wildcards.
bool HasWildcards(const NamePair& name) {
  if (name.HasWide()) return WStrPBrk(name.wide, u"*?") != nullptr;
  return name.narrow != nullptr && ContainsWildcard(name.narrow);
}

// With size 5, "C:\dir\file" has a folder length of 7, cut to 4, giving "C:\d"; a size of zero
// writes nothing.
void DirectoryPart(const char* path, char* buf, size_t size) {
  if (size == 0) return;
  size_t length = static_cast<size_t>(NamePart(path) - path);
  if (length > size - 1) length = size - 1;
  MemCopy(buf, path, length);
  buf[length] = 0;
}

void RemoveNamePart(char* path) {
  char* name = NamePart(path);
  if (name == path) {
    path[0] = 0;
    return;
  }
  char* before = name - 1;
  // "C:/name" and "/name" keep their separator as a root, and "C:name" is cut after the ':',
  // leaving "C:".
  bool isRoot = *before == ':' || before == path || (before == path + 2 && path[1] == ':');
  *(isRoot ? name : before) = 0;
}

void AddTrailingBackslash(char* path, size_t size) {
  const size_t length = StrLen(path);
  if (length != 0 && *LastChar(path) == '\\') return;
  if (length + 1 < size) StrCat(path, "\\");
}

void ToBackslashes(char* path, char* buf, size_t size) {
  if (buf != nullptr && buf != path) {
    if (StrLen(path) >= size) {
      if (size > 0) buf[0] = 0;
      return;
    }
    StrCopy(buf, path);
    path = buf;
  }
  for (char* p = path; *p != 0; p = StepChar(p)) {
    if (*p == '/') *p = '\\';
  }
}

bool HasDriveLetter(const char* path) {
  if (path[0] == 0) return false;
  char upper = UpperNameChar(path[0]);
  return upper >= 'A' && upper <= 'Z' && path[1] == ':';
}

void GetPathRoot(const char* path, char* root) {
  root[0] = 0;
  if (HasDriveLetter(path)) {
    root[0] = path[0];
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    return;
  }
  if (path[0] != '\\' || path[1] != '\\') return;
  const char* serverEnd = StrChrPath(path + 2, '\\');
  if (serverEnd == nullptr) return;
  const char* shareEnd = StrChrPath(serverEnd + 1, '\\');
  // "\\srv\share\dir" gives "\\srv\share\" with its separator; "\\srv" without a second separator
  // leaves root empty.
  size_t length = shareEnd ? static_cast<size_t>(shareEnd - path) + 1 : StrLen(path);
  StrCopyZ(root, path, length + 1 < NameBufferSize ? length + 1 : NameBufferSize);
}

// The number after the last ';' is the version: with cut, "file.txt;3" gives 3 and leaves
// "file.txt". The wide form is cut too, and supplies the number only when the narrow form gave 0.
// Without a ';' the result is 0.
uint32_t SplitVersionSuffix(char* narrow, char16_t* wide, bool cut) {
  uint32_t version = 0;
  char* mark = StrRChrPath(narrow, ';');
  if (mark != nullptr) {
    version = ParseDecimal(mark + 1);
    if (cut) *mark = 0;
  }
  if (wide != nullptr) {
    char16_t* wideMark = WStrRChr(wide, u';');
    if (wideMark != nullptr) {
      if (version == 0) version = ParseDecimalW(wideMark + 1);
      if (cut) *wideMark = 0;
    }
  }
  return version;
}

const char* SafeRelativePath(const char* path, char* out) {
  return FinishSafePath(path, SafeStart(path, false), out);
}

// Here a network prefix right after a drive goes too. "C:\\srv\share\x" gives "x", whereas
// SafeRelativePath keeps "srv\share\x", because there only the separators after "C:" go.
const char16_t* SafeRelativePathW(const char16_t* path, char16_t* out) {
  return FinishSafePath(path, SafeStart(path, true), out);
}

namespace {

// A control character (C0, DEL or C1) or one that Windows refuses in a
// name: the same set that creating a file below the write root refuses.
bool IsRefusedChar(const char* p) {
  // C1ControlLength covers controls the code page spells in more than one byte.
  const uint8_t c = static_cast<uint8_t>(*p);
  return c < 32 || c == 0x7F || StrChr(InvalidNameChars, static_cast<char>(c)) != nullptr ||
         C1ControlLength(p) != 0;
}

}  // namespace

// An empty name is invalid. ':' is allowed only at index 0 or 1, as in "C:", and a space right
// before a separator is refused, so "dir \x" fails; '\' and '/' themselves pass. The scan stops at
// the first refused character.
bool IsValidName(const char* name) {
  if (name[0] == 0) return false;
  bool valid = true;
  ForEachChar(name, [&](const char* p) {
    uint8_t c = static_cast<uint8_t>(*p);
    if ((c == ':' && p - name >= 2) || IsRefusedChar(p) || (c == ' ' && IsPathSeparator(p[1]))) valid = false;
    return valid;
  });
  return valid;
}

// With full, every refused character becomes '_'; otherwise only '?' and '*' do. In both modes a
// ':' past the second position and a space before a separator become '_' as well.
void FixInvalidName(char* name, bool full) {
  for (char* p = name; *p != 0; p = StepChar(p)) {
    uint8_t c = static_cast<uint8_t>(*p);
    bool invalid = full ? IsRefusedChar(p) : (c == '?' || c == '*');
    // A control of several bytes becomes one '_', as a one-byte one does.
    const size_t c1Length = full ? C1ControlLength(p) : 0;
    // The control's extra bytes are closed up by moving the rest left, terminator included, so the
    // name shrinks by c1Length - 1 bytes before its first byte is replaced.
    if (c1Length > 1) MemMove(p + 1, p + c1Length, StrLen(p + c1Length) + 1);
    if (invalid || (c == ':' && p - name >= 2) || (c == ' ' && IsPathSeparator(p[1]))) *p = '_';
  }
}

int CompareNames(const char* a, const char* b) {
  return StrCompareNoCase(a, b);
}

int CompareNamesN(const char* a, const char* b, size_t n) {
  return StrCompareNoCaseN(a, b, n);
}

// Both sides pass through UpperAnsiChar, so case never matters. '?' takes exactly one byte and
// fails at the end of the name.
bool WildcardMatch(const char* pattern, const char* name) {
  for (;;) {
    char pc = UpperAnsiChar(*pattern);
    char nc = UpperAnsiChar(*name);
    if (pc == 0) return nc == 0;
    if (pc == '?') {
      if (nc == 0) return false;
      pattern++;
      name++;
      continue;
    }
    if (pc == '*') {
      const char* rest = pattern + 1;
      if (*rest == 0) return true;
      // "*.*" takes anything, and "*." takes a name without a dot or one whose first dot ends it.
      // "*.txt" against "notes.TXT", one dot and no more wildcards, compares the extensions
      // directly. Against "a.b.txt" the name is advanced to its first dot and ".txt" is tried at
      // each later position, matching at the last.
      if (*rest == '.') {
        if (rest[1] == '*' && rest[2] == 0) return true;
        const char* dot = StrChr(name, '.');
        if (rest[1] == 0) return dot == nullptr || dot[1] == 0;
        if (dot != nullptr) {
          if (!ContainsWildcard(rest) && StrChr(dot + 1, '.') == nullptr)
            return CompareNames(rest + 1, dot + 1) == 0;
          name = dot;
        }
      }
      // For other patterns the rest is tried at every position from here until one matches.
      for (; *name != 0; name++) {
        if (WildcardMatch(rest, name)) return true;
      }
      return false;
    }
    if (pc == nc) {
      pattern++;
      name++;
      continue;
    }
    // "readme." and "readme.*" match "readme".
    if (pc == '.' && nc == 0) return WildcardMatch(pattern + 1, name);
    return false;
  }
}

// A mask matches a name equal to it, or one going on past it after a separator ("dir" matches
// "dir\a.txt"). A mask ending in a separator matches the names directly in that folder.
bool MatchName(const char* mask, const char* name) {
  size_t maskLength = StrLen(mask);
  if (BeginsWith(name, mask) && (name[maskLength] == 0 || IsPathSeparator(name[maskLength])))
    return true;
  char maskDir[NameBufferSize], nameDir[NameBufferSize];
  DirectoryPart(mask, maskDir, sizeof maskDir);
  DirectoryPart(name, nameDir, sizeof nameDir);
  if (CompareNames(mask, nameDir) == 0) return true;
  // With a wildcard in the folder part the whole path is matched as one pattern.
  if (ContainsWildcard(maskDir)) return WildcardMatch(mask, name);
  // A wildcard mask accepts any folder below its own ("src\*.c" matches "src\sub\x.c"); a plain
  // mask needs the same folder. The name parts are matched after that.
  if (ContainsWildcard(mask)) {
    if (maskDir[0] != 0 && !BeginsWith(nameDir, maskDir)) return false;
  } else if (CompareNames(maskDir, nameDir) != 0) {
    return false;
  }
  return WildcardMatch(NamePart(mask), NamePart(name));
}

// Starts a search for search when handle is InvalidFindHandle, else continues handle. search is
// needed on every call, since each found name is spliced into a copy of it: "C:\dir\*.txt" and the
// found "a.txt" give "C:\dir\a.txt" in both record paths.
FindHandle FindOne(FindHandle handle, const NamePair& search, FoundEntry& record) {
  // The search runs in the form the system's calls take (wide on the NT
  // family); the other form of the found path is its conversion.
  bool useWide = NtMajorVersion() != 0;
  char16_t searchWide[NameBufferSize] = {};
  char searchNarrow[NameBufferSize] = {};
  // A missing form is converted from the other. A failed conversion leaves an empty wide search,
  // or a narrow one kept terminated at its last byte.
  if (useWide) {
    if (search.HasWide())
      WStrCopyZ(searchWide, search.wide, NameBufferSize);
    else if (!NarrowToWide(search.narrow ? search.narrow : "", searchWide, NameBufferSize))
      searchWide[0] = 0;
  } else {
    if (search.narrow != nullptr && search.narrow[0] != 0)
      StrCopyZ(searchNarrow, search.narrow, sizeof searchNarrow);
    else if (!WideToNarrow(WStrOrEmpty(search.wide), searchNarrow, sizeof searchNarrow))
      searchNarrow[sizeof searchNarrow - 1] = 0;
  }

  OsFoundData found;
  // Cleared first, so it shows only this step. The end of the search and a missing file leave it
  // clear.
  record.error = false;
  if (handle == InvalidFindHandle)
    handle = OsFindFirst(useWide, searchNarrow, searchWide, found, record.error);
  else if (!OsFindNext(handle, useWide, found, record.error))
    handle = InvalidFindHandle;
  if (handle == InvalidFindHandle) return InvalidFindHandle;

  if (useWide) {
    char16_t* namePart = NamePartW(searchWide);
    // The copy is bounded by the room after the folder part, so a long found name is cut rather
    // than overrunning.
    WStrCopyZ(namePart, found.wideName, NameBufferSize - static_cast<size_t>(namePart - searchWide));
    WStrCopyZ(record.widePath, searchWide, NameBufferSize);
    if (!WideToNarrow(searchWide, record.narrowPath, sizeof record.narrowPath))
      record.narrowPath[sizeof record.narrowPath - 1] = 0;
  } else {
    char* namePart = NamePart(searchNarrow);
    StrCopyZ(namePart, found.narrowName, sizeof searchNarrow - static_cast<size_t>(namePart - searchNarrow));
    StrCopyZ(record.narrowPath, searchNarrow, sizeof record.narrowPath);
    if (!NarrowToWide(searchNarrow, record.widePath, NameBufferSize)) record.widePath[0] = 0;
  }
  record.size = found.size;
  record.attributes = found.attributes;
  StrCopyZ(record.shortName, found.shortName, sizeof record.shortName);
  // Times are kept raw to be set back later, and are also converted for the archive; dosTime
  // follows the modification time.
  record.rawCreation = found.creation;
  record.rawAccess = found.access;
  record.rawWrite = found.write;
  FileTimeToArchiveTime(found.write, record.mtime);
  FileTimeToArchiveTime(found.creation, record.ctime);
  FileTimeToArchiveTime(found.access, record.atime);
  record.dosTime = ArchiveTimeToDos(record.mtime);
  // When both forms are plain ASCII, widePath is emptied, so only names beyond ASCII keep a wide
  // form.
  if (IsPlainAscii(record.narrowPath) && IsPlainAsciiW(record.widePath)) record.widePath[0] = 0;
  return handle;
}

void CloseFind(FindHandle handle) {
  if (handle != InvalidFindHandle) OsFindClose(handle);
}

// A wildcard name is refused outright rather than taking its first hit. The search is closed after
// one entry, and isDirectory is set here because FindOne leaves it alone.
bool FindSingle(const NamePair& name, FoundEntry& record) {
  record.error = false;
  if (HasWildcards(name)) return false;
  FindHandle handle = FindOne(InvalidFindHandle, name, record);
  if (handle == InvalidFindHandle) return false;
  CloseFind(handle);
  record.isDirectory = (record.attributes & DirectoryAttribute) != 0;
  return true;
}

// Closes a search still open when the scan is dropped before its end.
DirectoryScan::~DirectoryScan() {
  CloseFind(searchHandle);
}

// Closes any running search before switching; firstCall makes the next call of Next start afresh.
void DirectoryScan::SetMask(const NamePair& mask) {
  CloseFind(searchHandle);
  searchHandle = InvalidFindHandle;
  StrCopyZ(narrowMask, mask.narrow ? mask.narrow : "", sizeof narrowMask);
  if (mask.HasWide())
    WStrCopyZ(wideMask, mask.wide, NameBufferSize);
  else if (!NarrowToWide(narrowMask, wideMask, NameBufferSize))
    wideMask[0] = 0;
  firstCall = true;
}

bool DirectoryScan::Next(FoundEntry& record) {
  record.error = false;
  // Next needs a narrow mask, so a mask given only in wide form lists nothing.
  if (narrowMask[0] == 0) return false;
  // After the end or a failed start, firstCall is false and the handle invalid, so later calls
  // return false until SetMask.
  if (!firstCall && searchHandle == InvalidFindHandle) return false;
  for (;;) {
    FindHandle handle =
        FindOne(firstCall ? InvalidFindHandle : searchHandle, NamePair(narrowMask, wideMask), record);
    if (handle == InvalidFindHandle) {
      // A failed continuation has ended the search on the system's side too.
      if (!firstCall) CloseFind(searchHandle);
      searchHandle = InvalidFindHandle;
      firstCall = false;
      return false;
    }
    firstCall = false;
    searchHandle = handle;
    record.isDirectory = (record.attributes & DirectoryAttribute) != 0;
    const char* name = NamePart(record.narrowPath);
    // "." and ".." entries are skipped by searching again.
    if (!StrEqual(name, ".") && !StrEqual(name, "..")) return true;
  }
}
