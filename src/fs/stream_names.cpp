/*
 * Builds a named stream's path from the file's wide name and the stream's raw UTF-16 name, then
 * cuts the stream's name down in place with SafeRelativePathW before reporting it usable.
 */
#include "fs/stream_names.h"

#include "fs/name_rules.h"
#include "support/charset.h"

StreamNameCheck MakeStreamPath(const char16_t* file, const uint8_t* raw, size_t rawBytes, StreamPath& out) {
  out.path[0] = 0;
  out.nameAt = 0;
  size_t length = 0;
  if (file[0] != 0 && file[1] == 0) {
    out.path[length++] = u'.';
    out.path[length++] = u'\\';
  }
  const size_t fileLength = WStrLen(file);
  const size_t units = rawBytes / 2;
  // Raw units are counted before conversion, so the stream's name and its terminator always fit.
  if (length + fileLength + units >= NameBufferSize) return StreamNameCheck::TooLong;
  for (size_t i = 0; i < fileLength; i++) out.path[length++] = file[i];
  char16_t* stream = out.path + length;
  const size_t written = LeBytesToWide(raw, stream, units);
  stream[written] = 0;
  if (stream[0] != u':') {
    out.path[length] = 0;
    return StreamNameCheck::Malformed;
  }
  char16_t* name = stream + 1;
  // Copies the safe part to the front of name itself, so nameAt stays right.
  SafeRelativePathW(name, name);
  out.nameAt = length + 1;
  // A leading ':' would name the file's own data.
  if (name[0] == 0 || name[0] == u':') return StreamNameCheck::Malformed;
  return StreamNameCheck::Ok;
}
