// The name under which a file's named stream is written. An archive gives
// the stream's name in raw form (UTF-16 low byte first, ':' first, no
// terminator); Windows reaches the stream as the file's name, ':' and the
// stream's name. That path goes through the system's name parsing, which
// resolves ".." steps across the ':', so the stream's name is made safe
// before anything is opened by it: whatever it says, it names a stream of
// the file and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/strings.h"

struct StreamPath {
  // The file's name, ':' and the stream's name. The whole path fits the
  // name buffers of a FileHandle, so that the handle deletes (on failure)
  // exactly what it created.
  char16_t path[NameBufferSize] = {};
  // Where the stream's name begins, just after the ':'.
  size_t nameAt = 0;
  const char16_t* Name() const { return path + nameAt; }
};

enum class StreamNameCheck {
  Ok,
  // The file's name and the stream's name do not fit together.
  TooLong,
  // No ':' first, or nothing left of the name once it is made safe, or a
  // name that starts with a second ':' and so would name the file's own
  // data ("::$DATA").
  Malformed,
};

// `file` is the extracted file's name (wide). A one-letter name gets ".\"
// before it, so that "x:" is not read as a drive. The stream's name loses a
// drive or server prefix, leading separators and ".." steps, as an entry's
// name does.
StreamNameCheck MakeStreamPath(const char16_t* file, const uint8_t* raw, size_t rawBytes, StreamPath& out);
