/*
 * Builds a folder path one component at a time and sets a folder's times. CreateFolderChain takes
 * the wide walk when the pair has a wide name, and the narrow walk otherwise. Each walk creates
 * the prefix before every backslash, then the whole path unless it names a file or ends in a
 * separator. A failed prefix does not stop the walk, so later folders are still tried.
 * SetFolderTimes lifts a read-only attribute around the platform call.
 */
#include "fs/folders.h"

#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/os_version.h"
#include "support/strings.h"

namespace {

bool CreateAlongPath(const NamePair& folder) {
  return CreateFolder(folder, 0) == CreateFolderResult::Created;
}

// Wide mode: the wide path decides the break points; the narrow one only
// follows it, one narrow character per unit, for the names messages show.
bool CreateChainWide(const char* narrow, const char16_t* wide, bool forFile) {
  char16_t prefixWide[NameBufferSize];
  char prefixNarrow[NameBufferSize];
  bool allCreated = true;
  const char* narrowPos = narrow;
  size_t i = 0;
  // Backslashes beyond NameBufferSize - 1 units are not reached, so their prefixes are never
  // created.
  for (; i < NameBufferSize - 1 && wide[i] != 0; i++) {
    if (wide[i] == u'\\') {
      WStrCopyZ(prefixWide, wide, i + 1);
      if (*narrowPos != 0) {
        // Copies as much narrow text as the walk has covered. For wide "a\b" the break is at unit
        // 1, both copies get size 2, and each holds "a".
        StrCopyZ(prefixNarrow, narrow, static_cast<size_t>(narrowPos - narrow) + 1);
      } else if (!WideToNarrow(prefixWide, prefixNarrow, sizeof prefixNarrow)) {
        prefixNarrow[sizeof prefixNarrow - 1] = 0;
      }
      if (!CreateAlongPath(NamePair(prefixNarrow, prefixWide))) allCreated = false;
    }
    if (*narrowPos != 0) narrowPos = StepChar(narrowPos);
  }
  if (!forFile && !IsPathSeparator(*LastCharW(wide))) {
    if (!CreateAlongPath(NamePair(narrow, wide))) allCreated = false;
  }
  return allCreated;
}

bool CreateChainNarrow(const char* narrow, bool forFile) {
  char prefix[NameBufferSize];
  bool allCreated = true;
  for (const char* p = narrow; *p != 0 && p - narrow < static_cast<ptrdiff_t>(NameBufferSize);
       p = StepChar(p)) {
    if (*p == '\\') {
      StrCopyZ(prefix, narrow, static_cast<size_t>(p - narrow) + 1);
      if (!CreateAlongPath(prefix)) allCreated = false;
    }
  }
  if (!forFile && !IsPathSeparator(*LastChar(narrow))) {
    if (!CreateAlongPath(narrow)) allCreated = false;
  }
  return allCreated;
}

}  // namespace

bool CreateFolderChain(const NamePair& path, bool forFile) {
  const char* narrow = path.narrow != nullptr ? path.narrow : "";
  if (path.HasWide()) return CreateChainWide(narrow, path.wide, forFile);
  return CreateChainNarrow(narrow, forFile);
}

void SetFolderTimes(const NamePair& folder, const ArchiveTime* mtime, const ArchiveTime* ctime,
                    const ArchiveTime* atime) {
  // A major version of 0 means a system outside the NT family, where nothing is done.
  if (NtMajorVersion() == 0) return;
  uint32_t attributes = GetAttributes(folder);
  bool madeWritable = false;
  if (attributes != InvalidAttributes && (attributes & ReadOnlyAttribute) != 0)
    madeWritable = ClearAttributes(folder);
  FileTime values[3];
  OsSetFolderTimes(folder, SystemTimeOrNull(ctime, values[0]), SystemTimeOrNull(atime, values[1]),
                   SystemTimeOrNull(mtime, values[2]));
  // The saved attributes go back whether or not the times were set.
  if (madeWritable) SetAttributes(folder, attributes);
}
