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

// The folders walked last stay open, keyed by their path as the walk read
// it: an extraction works on one folder for many files in a row, and each
// file takes some ten name operations. A kept descriptor stays as safe as
// a fresh walk: it names the folder that was verified, whatever is later
// renamed or turned into a link on the way to it. A folder in use by a
// live target is never closed under it; with every slot in use a target
// keeps its own descriptor. One extraction runs on one thread at a time,
// and only its file routines come here.
constexpr int KeptFolders = 4;

struct KeptFolder {
  // The path up to the leaf, its last separator included; valid while it
  // may be found.
  char key[PosixPathSize];
  bool valid = false;
  int fd = -1;
  unsigned users = 0;
  unsigned lastUse = 0;
};

KeptFolder keptFolders[KeptFolders];
unsigned useClock = 0;

// A folder still held by a target stays open for it, but no later name
// finds it; the last target to let it go closes it.
void Forget(KeptFolder& kept) {
  kept.valid = false;
  if (kept.users != 0) return;
  if (kept.fd >= 0) close(kept.fd);
  kept.fd = -1;
}

int FindKept(const char* key) {
  for (int i = 0; i < KeptFolders; i++) {
    if (keptFolders[i].valid && StrEqual(keptFolders[i].key, key)) return i;
  }
  return -1;
}

// A slot for a folder just walked: a free one, else the one unused longest
// that no target holds; -1 when all are held.
int FreeSlot() {
  int chosen = -1;
  for (int i = 0; i < KeptFolders; i++) {
    const KeptFolder& kept = keptFolders[i];
    if (kept.users != 0) continue;
    if (kept.fd < 0) return i;
    if (chosen < 0 || kept.lastUse < keptFolders[chosen].lastUse) chosen = i;
  }
  return chosen;
}

void UseSlot(PosixTarget& target, int slot) {
  KeptFolder& kept = keptFolders[slot];
  kept.users++;
  kept.lastUse = ++useClock;
  target.folder = kept.fd;
  target.keptSlot = slot;
}

// Walks `rest` (no trailing separator) from `folder`, which it takes over,
// to the folder of its last part. Sets `leaf` to that part.
int WalkToLeaf(int folder, char* rest, char*& leaf) {
  char* part = rest;
  for (;;) {
    char* end = part;
    while (*end != 0 && *end != '/') end++;
    const size_t length = static_cast<size_t>(end - part);
    if (IsDots(part, length, 2)) {
      close(folder);
      errno = EACCES;
      return -1;
    }
    if (*end == 0) break;
    *end = 0;
    if (length > 0 && !IsDots(part, length, 1)) {
      const int next = OpenFolderNoFollow(folder, part);
      const int error = errno;
      close(folder);
      if (next < 0) {
        errno = error;
        return -1;
      }
      folder = next;
    }
    *end = '/';
    part = end + 1;
  }
  leaf = part;
  return folder;
}

void Release(int slot) {
  KeptFolder& kept = keptFolders[slot];
  kept.users--;
  if (!kept.valid) Forget(kept);
}

}  // namespace

PosixTarget::~PosixTarget() {
  if (keptSlot >= 0) {
    Release(keptSlot);
  } else if (folder >= 0) {
    close(folder);
  }
}

void ForgetVerifiedFolders() {
  for (KeptFolder& kept : keptFolders) Forget(kept);
}

void ForgetVerifiedFoldersAt(const PosixTarget& target) {
  if (!target.confined) return;
  const size_t length = StrLen(target.path);
  for (KeptFolder& kept : keptFolders) {
    if (kept.valid && StrEqualN(kept.key, target.path, length) && kept.key[length] == '/') Forget(kept);
  }
}

bool WalkAgainIfFolderGone(const NamePair& name, PosixTarget& target) {
  if (target.keptSlot < 0 || errno != ENOENT) return false;
  const int slot = target.keptSlot;
  keptFolders[slot].valid = false;
  Release(slot);
  target.keptSlot = -1;
  target.folder = AT_FDCWD;
  target.confined = false;
  return ResolvePosixTarget(name, target);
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

  // The leaf follows the last separator below the root; what comes before
  // it names the folder, the key of a kept one.
  char* leaf = StrRChr(rest, '/');
  leaf = leaf != nullptr ? leaf + 1 : rest;
  if (IsDots(leaf, StrLen(leaf), 2)) {
    errno = EACCES;
    return false;
  }
  char key[PosixPathSize];
  StrCopyZ(key, target.path, static_cast<size_t>(leaf - target.path) + 1);
  const int found = FindKept(key);
  if (found >= 0) {
    UseSlot(target, found);
    target.leaf = leaf;
    target.confined = true;
    return true;
  }
  const int start = open(root[0] != 0 ? root : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return false;
  const int folder = WalkToLeaf(start, rest, leaf);
  if (folder < 0) return false;
  target.folder = folder;
  target.leaf = leaf;
  target.confined = true;
  const int slot = FreeSlot();
  if (slot < 0) return true;
  Forget(keptFolders[slot]);
  StrCopyZ(keptFolders[slot].key, key, PosixPathSize);
  keptFolders[slot].fd = folder;
  keptFolders[slot].valid = true;
  UseSlot(target, slot);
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
