/*
 * Reads the installer script from the archive comment of the running module and hands back a
 * zero-terminated heap copy.
 */
#include "sfx/archive_comment.h"

#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "report/errors.h"
#include "support/growable_array.h"
#include "support/memory.h"

void ReadArchiveComment(const char* modulePath, char*& text, int32_t& length) {
  ResetErrors();
  ArchiveReader reader;
  if (!reader.OpenArchive(modulePath)) return;
  ByteArray comment;
  if (!ReadComment(reader, comment)) return;
  const int32_t size = comment.count;
  // One extra byte holds the terminator; if the allocation fails, both outputs stay untouched.
  char* copy = static_cast<char*>(MemAlloc(static_cast<size_t>(size) + 1));
  if (!copy) return;
  MemCopy(copy, comment.items, static_cast<size_t>(size));
  copy[size] = 0;
  text = copy;
  length = size;
}
