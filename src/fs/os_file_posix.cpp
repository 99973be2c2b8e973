#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "fs/os_file.h"
#include "fs/posix_path.h"
#include "support/charset.h"

// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr int64_t UnixEpoch = 116444736000000000LL;

timespec ToTimespec(const FileTime* value) {
  timespec result;
  if (value == nullptr) {
    result.tv_sec = 0;
    result.tv_nsec = UTIME_OMIT;
    return result;
  }
  int64_t units = static_cast<int64_t>(*value) - UnixEpoch;
  int64_t seconds = units / 10000000;
  int64_t rest = units % 10000000;
  if (rest < 0) {
    rest += 10000000;
    seconds--;
  }
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

FileTime FromTimespec(const timespec& value) {
  return static_cast<FileTime>(static_cast<int64_t>(value.tv_sec) * 10000000 + value.tv_nsec / 100 +
                               UnixEpoch);
}

bool ToPosixPath(const NamePair& name, char (&out)[PosixPathSize]) {
  out[0] = 0;
  if (name.UseWide()) {
    if (!WideToNarrow(name.wide, out, PosixPathSize)) return false;
  } else {
    if (name.narrow == nullptr) return false;
    StrCopyZ(out, name.narrow, PosixPathSize);
  }
  for (char* p = out; *p; p++) {
    if (*p == '\\') *p = '/';
  }
  return out[0] != 0;
}

namespace {

int ToFd(OsHandle handle) {
  return static_cast<int>(handle);
}

// Windows refuses to open a folder as a file; so do we, or a folder's
// name would "open" and then fail on the first read. What is only read (an
// archive, a volume, a file to pack) must be a regular file: a FIFO there
// would wait for a writer for ever, a device would read without end.
OsHandle RefuseIrregular(int fd, bool forUpdate) {
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(fd);
    errno = EISDIR;
    return InvalidOsHandle;
  }
  if (!forUpdate && (!known || !S_ISREG(info.st_mode))) {
    close(fd);
    errno = EINVAL;
    return InvalidOsHandle;
  }
  return fd;
}

}  // namespace

// Share modes have no POSIX counterpart; within one process the observable
// behaviour is the same. A file opened for a change is, below the write
// root, never reached through a link; one opened only to be read (an
// archive the user named in the destination) may be. Reading opens are
// non-blocking until the file is known to be regular, so that a FIFO in the
// place of a volume cannot hang the open itself.
OsHandle OsOpenFile(const NamePair& name, bool forUpdate, bool) {
  if (forUpdate) {
    PosixTarget target;
    if (!ResolvePosixTarget(name, target)) return InvalidOsHandle;
    const int noFollow = target.confined ? O_NOFOLLOW : 0;
    int fd = openat(target.folder, target.leaf, O_RDWR | O_CLOEXEC | noFollow);
    return fd < 0 ? InvalidOsHandle : RefuseIrregular(fd, true);
  }
  char path[PosixPathSize];
  if (!ToPosixPath(name, path)) return InvalidOsHandle;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return InvalidOsHandle;
  const OsHandle handle = RefuseIrregular(fd, false);
  if (handle != InvalidOsHandle) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return handle;
}

OsHandle OsCreateFile(const NamePair& name) {
  PosixTarget target;
  if (!ResolvePosixTarget(name, target) || RefusedLeaf(target)) return InvalidOsHandle;
  // Below the root a link in the last place is refused, not written through.
  auto create = [&target] {
    const int noFollow = target.confined ? O_NOFOLLOW : 0;
    return openat(target.folder, target.leaf, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | noFollow, 0666);
  };
  int fd = create();
  if (fd < 0 && WalkAgainIfFolderGone(name, target)) fd = create();
  return fd < 0 ? InvalidOsHandle : fd;
}

OsHandle OsCreateNewFile(const NamePair& name) {
  PosixTarget target;
  if (!ResolvePosixTarget(name, target) || RefusedLeaf(target)) return InvalidOsHandle;
  auto create = [&target] {
    return openat(target.folder, target.leaf, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  };
  int fd = create();
  if (fd < 0 && WalkAgainIfFolderGone(name, target)) fd = create();
  return fd < 0 ? InvalidOsHandle : fd;
}

// The lock tells a later run's clean-up that the file is in use; it goes
// with the process, so a killed run leaves its temporaries free to remove.
OsHandle OsCreateTemporaryFile(const NamePair& name) {
  const OsHandle handle = OsCreateNewFile(name);
  if (handle != InvalidOsHandle) flock(ToFd(handle), LOCK_EX | LOCK_NB);
  return handle;
}

bool OsDeleteStaleTemporary(const NamePair& name) {
  PosixTarget target;
  if (!ResolvePosixTarget(name, target) || !target.confined) return false;
  const int fd = openat(target.folder, target.leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened, named;
  // The name must still be the file that was checked when it goes.
  const bool stale = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     fstatat(target.folder, target.leaf, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                     named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  const bool deleted = stale && unlinkat(target.folder, target.leaf, 0) == 0;
  close(fd);
  return deleted;
}

bool OsFlushFile(OsHandle handle) {
  return fsync(ToFd(handle)) == 0;
}

bool OsCloseFile(OsHandle handle) {
  return handle != InvalidOsHandle && close(ToFd(handle)) == 0;
}

int32_t OsReadFile(OsHandle handle, void* buffer, uint32_t size) {
  for (;;) {
    ssize_t count = read(ToFd(handle), buffer, size);
    if (count >= 0) return static_cast<int32_t>(count);
    if (errno != EINTR) return -1;
  }
}

bool OsWriteFile(OsHandle handle, const void* data, uint32_t size, uint32_t& written) {
  written = 0;
  const char* bytes = static_cast<const char*>(data);
  while (written < size) {
    ssize_t count = write(ToFd(handle), bytes + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<uint32_t>(count);
  }
  return true;
}

bool OsSeekFile(OsHandle handle, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  return lseek(ToFd(handle), static_cast<off_t>(offset), whence) >= 0;
}

int64_t OsTellFile(OsHandle handle) {
  off_t position = lseek(ToFd(handle), 0, SEEK_CUR);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t OsFileLength(OsHandle handle) {
  struct stat info;
  return fstat(ToFd(handle), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool OsSetSizeAndRewind(OsHandle handle, int64_t size) {
  return ftruncate(ToFd(handle), static_cast<off_t>(size)) == 0 && lseek(ToFd(handle), 0, SEEK_SET) == 0;
}

bool OsSetFileTimes(OsHandle handle, const FileTime*, const FileTime* access,
                    const FileTime* modification) {
  if (access == nullptr && modification == nullptr) return true;
  timespec times[2] = {ToTimespec(access), ToTimespec(modification)};
  return futimens(ToFd(handle), times) == 0;
}

bool OsSetFileAttributes(OsHandle handle, const NamePair&, uint32_t attributes) {
  struct stat info;
  if (fstat(ToFd(handle), &info) != 0) return false;
  const mode_t mode = ModeForAttributes(info.st_mode, attributes);
  return mode == (info.st_mode & 07777) || fchmod(ToFd(handle), mode) == 0;
}

bool OsIsCharDeviceOrPipe(OsHandle handle) {
  struct stat info;
  if (fstat(ToFd(handle), &info) != 0) return false;
  return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

bool OsDeleteFile(const NamePair& name) {
  PosixTarget target;
  if (!ResolvePosixTarget(name, target)) return false;
  // DeleteFile removes files only; a link to a folder is a file here. unlink
  // refuses a folder by itself, and where it says EPERM the look tells why.
  if (unlinkat(target.folder, target.leaf, 0) == 0) return true;
  struct stat info;
  if (errno == EPERM && fstatat(target.folder, target.leaf, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(info.st_mode))
    errno = EISDIR;
  return false;
}

bool OsIsDeviceName(const NamePair& name) {
  PosixTarget target;
  struct stat info;
  if (!ResolvePosixTarget(name, target) || !StatTarget(target, info)) return false;
  return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

namespace {

// Puts a change of the folder's entries (a move) on the disk.
bool SyncFolder(const PosixTarget& target) {
  if (target.folder != AT_FDCWD) return fsync(target.folder) == 0;
  char folder[PosixPathSize];
  StrCopyZ(folder, target.path, sizeof folder);
  char* slash = StrRChr(folder, '/');
  if (slash == nullptr)
    StrCopy(folder, ".");
  else
    slash[slash == folder ? 1 : 0] = 0;
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

bool OsMoveFile(const NamePair& from, const NamePair& to, bool replaceExisting) {
  PosixTarget source, dest;
  if (!ResolvePosixTarget(from, source) || !ResolvePosixTarget(to, dest) || RefusedLeaf(dest))
    return false;
  // rename replaces a link in the target's place, never what it points at.
  // Only files are moved here, but a folder moved would take its kept
  // descriptors with it.
  ForgetVerifiedFoldersAt(source);
  ForgetVerifiedFoldersAt(dest);
  if (replaceExisting) {
    if (renameat(source.folder, source.leaf, dest.folder, dest.leaf) != 0) return false;
    SyncFolder(dest);
    return true;
  }
  if (renameat2(source.folder, source.leaf, dest.folder, dest.leaf, RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot refuse to replace: a link, which can, or
  // on one without links a look first.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (linkat(source.folder, source.leaf, dest.folder, dest.leaf, 0) == 0) {
    unlinkat(source.folder, source.leaf, 0);
    return true;
  }
  struct stat info;
  if (errno == EEXIST || fstatat(dest.folder, dest.leaf, &info, AT_SYMLINK_NOFOLLOW) == 0) return false;
  return renameat(source.folder, source.leaf, dest.folder, dest.leaf) == 0;
}
