// The Windows side of the write root: every folder between the root and the
// last part of a name is checked for a reparse point before the name is
// used. Windows has no openat; the check and the use are separate calls,
// which leaves a race to a local attacker who can change the destination
// meanwhile, but no way for an archive alone to write outside.
#include <windows.h>

#include "fs/win32_names.h"
#include "fs/write_root.h"
#include "support/charset.h"

namespace {

template <typename Char>
bool IsSeparator(Char c) {
  return c == '\\' || c == '/';
}

// Length of the root prefix of `path`, or -1 when the path is not below it.
template <typename Char>
ptrdiff_t RootPrefix(const Char* path, const Char* root) {
  size_t length = 0;
  while (root[length] != 0) length++;
  if (length == 0) {
    // The current folder: relative paths only.
    if (IsSeparator(path[0]) || (path[0] != 0 && path[1] == ':')) return -1;
    return 0;
  }
  for (size_t i = 0; i < length; i++) {
    const Char a = path[i], b = root[i];
    if (a == b || (IsSeparator(a) && IsSeparator(b))) continue;
    if (a == 0) return -1;
    // Windows names are not case-sensitive; ASCII folding is enough here, as
    // a root that only differs beyond ASCII case is treated as outside.
    auto upper = [](Char c) { return c >= 'a' && c <= 'z' ? Char(c - 'a' + 'A') : c; };
    if (upper(a) != upper(b)) return -1;
  }
  if (IsSeparator(root[length - 1])) return static_cast<ptrdiff_t>(length);
  return IsSeparator(path[length]) ? static_cast<ptrdiff_t>(length + 1) : -1;
}

DWORD AttributesOf(const char* path) { return GetFileAttributesA(path); }
DWORD AttributesOf(const wchar_t* path) { return GetFileAttributesW(path); }

template <typename Char>
bool LinkOnTheWayOf(const Char* path, const Char* root) {
  const ptrdiff_t start = RootPrefix(path, root);
  if (start < 0) return false;
  Char prefix[NameBufferSize];
  for (size_t i = static_cast<size_t>(start); path[i] != 0 && i < NameBufferSize - 1; i++) {
    if (!IsSeparator(path[i]) || i == static_cast<size_t>(start)) continue;
    for (size_t k = 0; k < i; k++) prefix[k] = path[k];
    prefix[i] = 0;
    const DWORD attributes = AttributesOf(prefix);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return true;
    }
  }
  return false;
}

// Calls `test(path, root)` on the name and the root in the form the system
// call will take (wide or narrow); false without a root.
template <typename Test>
bool TestAgainstRoot(const NamePair& name, Test test) {
  if (!HasWriteRoot()) return false;
  const NamePair root = WriteRoot();
  if (name.UseWide()) {
    char16_t rootWide[NameBufferSize];
    if (root.HasWide())
      WStrCopyZ(rootWide, root.wide, NameBufferSize);
    else if (!NarrowToWide(root.narrow, rootWide, NameBufferSize))
      return false;
    return test(AsWide(name.wide), AsWide(static_cast<const char16_t*>(rootWide)));
  }
  return name.narrow != nullptr && test(name.narrow, root.narrow);
}

}  // namespace

bool BelowWriteRoot(const NamePair& name) {
  return TestAgainstRoot(name, [](auto path, auto root) { return RootPrefix(path, root) >= 0; });
}

bool LinkOnTheWay(const NamePair& name) {
  return TestAgainstRoot(name, [](auto path, auto root) { return LinkOnTheWayOf(path, root); });
}

// The checks here go by name each time: no folder stays open between names.
void ForgetVerifiedFolders() {}
