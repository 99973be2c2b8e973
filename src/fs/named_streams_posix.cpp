/*
 * Stores named streams as "user." extended attributes and reads them back. Both directions open
 * the file itself with OpenForAttributes and then work on the descriptor with the f*xattr calls.
 * WriteNamedStream checks the attribute name and the size before reading the contents, so an
 * oversized stream is reported without being produced. ReadNamedStreams sizes the name list first,
 * then sizes each value before fetching it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "fs/file_handle.h"
#include "fs/named_streams.h"
#include "fs/posix_path.h"
#include "report/errors.h"
#include "support/charset.h"

namespace {

// Streams live among the attributes any user may set on his own files.
constexpr char StreamPrefix[] = "user.";
constexpr size_t StreamPrefixLength = sizeof StreamPrefix - 1;
// What Linux accepts for one attribute's name and value.
constexpr size_t MaxAttributeName = 255;
constexpr uint32_t MaxAttributeValue = 65536;

bool Unsupported(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP;
}

// The file itself, opened only to reach its attributes: never through a
// link below the write root, never a device or a pipe.
int OpenForAttributes(const NamePair& file) {
  PosixTarget target;
  if (!ResolvePosixTarget(file, target)) return -1;
  const int noFollow = target.confined ? O_NOFOLLOW : 0;
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer. The type test below then
  // refuses such a file.
  const int fd = openat(target.folder, target.leaf, O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
    close(fd);
    // errno is set after close so callers see EINVAL, whatever close left.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

void CannotCreate(const StreamPath& stream) {
  char narrow[PosixPathSize];
  if (!WideToNarrow(stream.path, narrow, sizeof narrow)) StrCopyZ(narrow, "?", sizeof narrow);
  Raise(ExitCode::CreateError);
  ReportCreateError(narrow);
}

}  // namespace

bool WriteNamedStream(const NamePair& file, const StreamPath& stream, StreamContents& contents) {
  char name[PosixPathSize];
  StrCopyZ(name, StreamPrefix, sizeof name);
  // Stream "meta" gives the attribute name "user.meta", 9 characters, well under the 255-character
  // limit.
  if (!WideToNarrow(stream.Name(), name + StreamPrefixLength, sizeof name - StreamPrefixLength) ||
      StrLen(name) > MaxAttributeName || contents.Size() > MaxAttributeValue) {
    CannotCreate(stream);
    return false;
  }
  ByteArray data;
  if (!contents.ReadInto(data)) return false;
  const int fd = OpenForAttributes(file);
  bool written = fd >= 0 && fsetxattr(fd, name, data.items, size_t(data.count), 0) == 0;
  // errno is saved before close can change it, for the Unsupported test below.
  const int error = errno;
  if (fd >= 0) close(fd);
  // Where the file system keeps no attributes, the stream is passed over without a report, though
  // false is still returned.
  if (!written && !Unsupported(error)) CannotCreate(stream);
  return written;
}

bool ReadNamedStreams(const NamePair& file, uint32_t limit, StreamVisitor& visitor, uint32_t& skipped) {
  skipped = 0;
  const int fd = OpenForAttributes(file);
  if (fd < 0) return false;
  ByteArray names;
  ssize_t listed = flistxattr(fd, nullptr, 0);
  // An empty list leaves names empty, and the loop does nothing. If the list grew between the two
  // calls, the second call fails and takes the error branch.
  if (listed > 0) {
    names.Resize(int32_t(listed));
    listed = flistxattr(fd, reinterpret_cast<char*>(names.items), size_t(listed));
  }
  if (listed < 0) {
    const int error = errno;
    close(fd);
    // Only missing attribute support counts as success, with nothing visited.
    return Unsupported(error);
  }
  ByteArray value;
  char16_t wide[NameBufferSize];
  for (ssize_t at = 0; at < listed;) {
    const char* name = reinterpret_cast<const char*>(names.items) + at;
    at += ssize_t(StrLen(name)) + 1;
    // Attributes outside "user.", the bare prefix, and names that do not convert are not streams.
    if (std::strncmp(name, StreamPrefix, StreamPrefixLength) != 0 || name[StreamPrefixLength] == 0 ||
        !NarrowToWide(name + StreamPrefixLength, wide, NameBufferSize))
      continue;
    const ssize_t size = fgetxattr(fd, name, nullptr, 0);
    if (size < 0) continue;  // gone since it was listed
    // skipped counts only streams over the limit, not those that vanish or fail to read.
    if (uint64_t(size) > limit) {
      skipped++;
      continue;
    }
    value.Resize(int32_t(size));
    // An empty value skips the read and is visited with size 0.
    const ssize_t got = size > 0 ? fgetxattr(fd, name, value.items, size_t(size)) : 0;
    if (got < 0) continue;
    // Only the bytes actually fetched are passed, which may be fewer than the size asked.
    visitor.Visit(wide, value.items, uint32_t(got));
  }
  close(fd);
  return true;
}
