#include <unistd.h>

#include <cstring>

#include "fs/path_parts.h"

namespace {

// Turns an absolute path into its one spelling, in place, as the Windows
// call does: '\' becomes '/' (inside the system both separate), "." and
// ".." components and repeated separators go. Two spellings of one file
// must give one full name ("./out/a.moq", "out\a.moq" and "out/a.moq" are
// the same archive). The result is never longer, so it is written over what
// is read.
void Canonicalize(char* path) {
  for (char* p = path; *p != 0; p++)
    if (*p == '\\') *p = '/';
  size_t write = 1;
  size_t read = 1;
  while (path[read] != 0) {
    size_t end = read;
    while (path[end] != 0 && path[end] != '/') end++;
    const size_t length = end - read;
    const bool dot = length == 1 && path[read] == '.';
    const bool dotDot = length == 2 && path[read] == '.' && path[read + 1] == '.';
    if (dotDot) {
      while (write > 1 && path[write - 1] != '/') write--;
      if (write > 1) write--;
    } else if (length != 0 && !dot) {
      if (write > 1) path[write++] = '/';
      memmove(path + write, path + read, length);
      write += length;
    }
    read = path[end] != 0 ? end + 1 : end;
  }
  path[write] = 0;
}

}  // namespace

void FullPathName(const char* path, char* out) {
  char full[NameBufferSize];
  bool done = false;
  if (IsPathSeparator(static_cast<uint8_t>(path[0]))) {
    done = StrLen(path) < sizeof full;
    if (done) StrCopy(full, path);
  } else if (getcwd(full, sizeof full) != nullptr) {
    size_t length = StrLen(full);
    done = length + 1 + StrLen(path) < sizeof full;
    if (done) {
      if (length == 0 || full[length - 1] != '/') StrCat(full, "/");
      StrCat(full, path);
    }
  }
  if (done) {
    Canonicalize(full);
    StrCopy(out, full);
  } else if (out != path) {
    StrCopyZ(out, path, NameBufferSize);
  }
}
