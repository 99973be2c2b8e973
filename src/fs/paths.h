// How the system takes paths apart, turns archive entry names into safe
// relative output paths, detects and repairs names the file system refuses,
// matches names against file masks, and lists folders. Narrow strings are in
// the ANSI code page and are stepped character by character where a
// double-byte character could hide a separator; both '\' and '/' separate,
// unless a rule names the backslash alone; ':' as second character marks a
// drive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/archive_time.h"
#include "support/dbcs.h"
#include "support/name_pair.h"
#include "support/strings.h"

// The next character of a narrow path: by characters in a multi-byte code
// page, by bytes otherwise.
inline const char* StepChar(const char* p) {
  return Dbcs().multiByte ? NextChar(p) : p + 1;
}
inline char* StepChar(char* p) {
  return Dbcs().multiByte ? NextChar(p) : p + 1;
}

inline bool IsPathSeparator(uint32_t c) {
  return c == '\\' || c == '/';
}

// Just after the last separator; after "X:" when there is none; else path.
const char* NamePart(const char* path);
char* NamePart(char* path);
const char16_t* NamePartW(const char16_t* path);
char16_t* NamePartW(char16_t* path);
// The last character, or the terminator of an empty path.
const char* LastChar(const char* path);
const char16_t* LastCharW(const char16_t* path);
// The last '.' in the name part, or null.
const char* ExtensionPos(const char* path);
char* ExtensionPos(char* path);
// `ext` without its dot, compared without regard to case.
bool HasExtension(const char* path, const char* ext);
// Looks at the wide name when present, else at the narrow one.
bool HasWildcards(const NamePair& name);
// The path up to its name part (keeping a trailing separator or "X:"), cut
// to size - 1 bytes and always terminated.
void DirectoryPart(const char* path, char* buf, size_t size);
// Cuts the name part in place, and the separator before it unless that
// separator is a root: "C:/dir/name" -> "C:/dir", "C:/name" -> "C:/",
// "/name" -> "/", "name" -> "".
void RemoveNamePart(char* path);
// Appends '\' to a path that is empty or does not end with one, within
// `size` bytes: the installer's paths are Windows paths on every platform.
void AddTrailingBackslash(char* path, size_t size);
// Every '/' becomes '\', in place when buf is null or path; otherwise into
// buf, which becomes empty when path does not fit in size bytes.
void ToBackslashes(char* path, char* buf, size_t size);
bool HasDriveLetter(const char* path);
// "X:\" for a drive path, "\\server\share\" for a network path (or the whole
// path when the share ends it), else empty. `root` holds NameBufferSize.
void GetPathRoot(const char* path, char* root);
// The full path of `path` (NameBufferSize in `out`); on failure a copy of
// `path`.
void FullPathName(const char* path, char* out);
// The number after the last ';' ("file.txt;3" -> 3), 0 when there is none;
// with `cut` the suffix is removed. The wide form is looked at too, and its
// number taken when the narrow one gave 0.
uint32_t SplitVersionSuffix(char* narrow, char16_t* wide, bool cut);

// The part of an archive entry name that may be used below a destination:
// without drive, network server and share, leading separators, and leading
// "." and ".." components, and starting after the last "/../" anywhere in
// it. A pointer into path; when `out` is given the part is also copied there
// (at most NameBufferSize - 1 characters; out may be path itself, and is
// then what is returned).
const char* SafeRelativePath(const char* path, char* out);
const char16_t* SafeRelativePathW(const char16_t* path, char16_t* out);

// False for a name the file system refuses: empty, a ':' after the second
// character, a control character (C0, DEL or C1), a space right before a
// separator, or one of ? * < > | ".
bool IsValidName(const char* name);
// Replaces those characters by '_' in place; without `full` only '?', '*',
// late colons and spaces before separators.
void FixInvalidName(char* name, bool full);

// Matching, never case-sensitive.
bool WildcardMatch(const char* pattern, const char* name);
// The mask rule of file lists: a mask names an entry, a folder containing
// it, or a wildcard pattern within a folder (and its subfolders).
bool MatchName(const char* mask, const char* name);
int CompareNames(const char* a, const char* b);
int CompareNamesN(const char* a, const char* b, size_t n);
// One character upper-cased by the rules of the user's locale.
char UpperAnsiChar(char c);

// One folder entry as found.
struct FoundEntry {
  char narrowPath[NameBufferSize] = {};
  // Empty when the path is plain ASCII.
  char16_t widePath[NameBufferSize] = {};
  uint64_t size = 0;
  uint32_t attributes = 0;
  uint32_t dosTime = 0;  // modification time, local
  bool isDirectory = false;
  ArchiveTime mtime, ctime, atime;  // local time
  char shortName[NameBufferSize] = {};  // the 8.3 alias, empty where none
  FileTime rawCreation = 0, rawAccess = 0, rawWrite = 0;  // UTC, as found
  // The last step failed for another reason than that nothing (more) was
  // found: access denied, a bad path.
  bool error = false;

  NamePair Path() const { return NamePair(narrowPath, widePath); }
};

using FindHandle = intptr_t;
constexpr FindHandle InvalidFindHandle = -1;

// One search step: starts a search without a handle, continues one with it.
// Returns the search handle, or InvalidFindHandle when the step failed.
FindHandle FindOne(FindHandle handle, const NamePair& search, FoundEntry& record);
void CloseFind(FindHandle handle);
// One name without wildcards: fills `record`; false when the name has
// wildcards or nothing is found (the record's error tells which).
bool FindSingle(const NamePair& name, FoundEntry& record);

// A folder listing in progress.
class DirectoryScan {
public:
  DirectoryScan() = default;
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;
  ~DirectoryScan();

  // The search path with a wildcard name part. The wide form is the mask's
  // own when it has one, else the conversion of the narrow one; a running
  // listing ends.
  void SetMask(const NamePair& mask);
  // The next entry, "." and ".." skipped; false at the end or on failure
  // (the record's error tells which).
  bool Next(FoundEntry& record);

  char narrowMask[NameBufferSize] = {};
  char16_t wideMask[NameBufferSize] = {};
  bool firstCall = true;
  FindHandle searchHandle = InvalidFindHandle;
};
