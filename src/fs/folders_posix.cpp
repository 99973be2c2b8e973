#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/folders.h"
#include "fs/os_file.h"
#include "fs/posix_path.h"
#include "fs/write_root.h"

uint32_t AttributesOf(const struct stat& info) {
  uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= DirectoryAttribute;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= ReadOnlyAttribute;
  // What Windows reports for a file without any other attribute.
  return attributes != 0 ? attributes : NormalAttribute;
}

CreateFolderResult CreateFolder(const NamePair& folder, uint32_t attributes) {
  PosixTarget target;
  bool made = ResolvePosixTarget(folder, target) && !RefusedLeaf(target) &&
              mkdirat(target.folder, target.leaf, 0777) == 0;
  if (!made && WalkAgainIfFolderGone(folder, target)) made = mkdirat(target.folder, target.leaf, 0777) == 0;
  if (!made)
    return errno == ENOENT || errno == ENOTDIR ? CreateFolderResult::PathMissing
                                               : CreateFolderResult::Failed;
  SetAttributes(folder, attributes);
  return CreateFolderResult::Created;
}

// Below the write root a link reports as what it is, a file of its own,
// never as what it points at.
uint32_t GetAttributes(const NamePair& name) {
  PosixTarget target;
  struct stat info;
  if (!ResolvePosixTarget(name, target) || !StatTarget(target, info)) return InvalidAttributes;
  return AttributesOf(info);
}

mode_t ModeForAttributes(mode_t mode, uint32_t attributes) {
  mode &= 07777;
  if (attributes & ReadOnlyAttribute) return mode & static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0) return mode;
  mode_t mask = umask(0);
  umask(mask);
  return mode | static_cast<mode_t>((S_IWUSR | S_IWGRP | S_IWOTH) & ~mask) | S_IWUSR;
}

// A folder's read-only attribute is left alone: on Windows it never stops
// files being made in the folder, while taking a folder's write bits here
// would. A link below the write root has no attributes of its own to
// change, and the change itself does not follow one either: a link swapped
// in after the look would otherwise carry the mode to what it points at.
bool SetAttributes(const NamePair& name, uint32_t attributes) {
  PosixTarget target;
  struct stat info;
  if (!ResolvePosixTarget(name, target) || !StatTarget(target, info)) return false;
  if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) return true;
  const mode_t mode = ModeForAttributes(info.st_mode, attributes);
  return mode == (info.st_mode & 07777) ||
         fchmodat(target.folder, target.leaf, mode, target.confined ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

bool DeleteFileByName(const NamePair& file) {
  return OsDeleteFile(file);
}

bool RenameByName(const NamePair& fromName, const NamePair& toName) {
  PosixTarget from, to;
  if (!ResolvePosixTarget(fromName, from) || !ResolvePosixTarget(toName, to) || RefusedLeaf(to)) return false;
  // MoveFile never replaces an existing target.
  struct stat info;
  if (fstatat(to.folder, to.leaf, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  ForgetVerifiedFolders();
  return renameat(from.folder, from.leaf, to.folder, to.leaf) == 0;
}

bool OsSetFolderTimes(const NamePair& folder, const FileTime*, const FileTime* access,
                      const FileTime* modification) {
  PosixTarget target;
  if (!ResolvePosixTarget(folder, target)) return false;
  const int noFollow = target.confined ? O_NOFOLLOW : 0;
  int fd = openat(target.folder, target.leaf, O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
  if (fd < 0) return false;
  bool done = OsSetFileTimes(fd, nullptr, access, modification);
  close(fd);
  return done;
}
