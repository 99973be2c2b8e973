// Walking a name below the write root without following links: each folder
// on the way is opened relative to the one before with O_NOFOLLOW, so a link
// planted inside the destination (by the archive itself or before it) can
// never lead a write outside, and no check can be raced by swapping a folder
// for a link between the check and the use.
#include <unistd.h>

#include <cerrno>

#include "fs/posix_path.h"
#include "fs/write_root.h"
#include "support/charset.h"
#include "support/strings.h"

namespace {

// The part of `path` below the root, or null when the path is not below it.
const char* BelowRoot(const char* path, const char* root) {
  const size_t length = StrLen(root);
  if (length == 0) return path[0] == '/' ? nullptr : path;
  for (size_t i = 0; i < length; i++) {
    if (path[i] != root[i]) return nullptr;
  }
  if (root[length - 1] == '/') return path + length;
  return path[length] == '/' ? path + length + 1 : nullptr;
}

bool IsDots(const char* part, size_t length, size_t dots) {
  if (length != dots) return false;
  for (size_t i = 0; i < length; i++) {
    if (part[i] != '.') return false;
  }
  return true;
}

int OpenFolderNoFollow(int folder, const char* name) {
  return openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

PosixTarget::~PosixTarget() {
  if (folder >= 0) close(folder);
}

bool ResolvePosixTarget(const NamePair& name, PosixTarget& target) {
  if (!ToPosixPath(name, target.path)) {
    errno = ENOENT;
    return false;
  }
  target.leaf = target.path;
  if (!HasWriteRoot()) return true;
  char root[PosixPathSize] = {};
  const NamePair rootName = WriteRoot();
  if ((rootName.narrow[0] != 0 || rootName.HasWide()) && !ToPosixPath(rootName, root)) return true;
  char* rest = const_cast<char*>(BelowRoot(target.path, root));
  if (rest == nullptr) return true;
  // Trailing separators name the same folder.
  size_t restLength = StrLen(rest);
  while (restLength > 0 && rest[restLength - 1] == '/') rest[--restLength] = 0;
  while (*rest == '/') rest++;
  if (*rest == 0) return true;  // the root itself

  int folder = open(root[0] != 0 ? root : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  char* part = rest;
  for (;;) {
    char* end = part;
    while (*end != 0 && *end != '/') end++;
    const size_t length = static_cast<size_t>(end - part);
    if (IsDots(part, length, 2)) {
      close(folder);
      errno = EACCES;
      return false;
    }
    if (*end == 0) break;
    *end = 0;
    if (length > 0 && !IsDots(part, length, 1)) {
      const int next = OpenFolderNoFollow(folder, part);
      const int error = errno;
      close(folder);
      if (next < 0) {
        errno = error;
        return false;
      }
      folder = next;
    }
    *end = '/';
    part = end + 1;
  }
  target.folder = folder;
  target.leaf = part;
  target.confined = true;
  return true;
}

bool StatTarget(const PosixTarget& target, struct stat& info) {
  return fstatat(target.folder, target.leaf, &info, target.confined ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

bool RefusedLeaf(const PosixTarget& target) {
  if (!target.confined) return false;
  for (const char* p = target.leaf; *p != 0; p++) {
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F || C1ControlLength(p) != 0) {
      errno = EINVAL;
      return true;
    }
  }
  return false;
}
