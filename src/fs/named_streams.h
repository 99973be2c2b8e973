// A file's named streams. On Windows they are NTFS alternate data streams,
// reached as the file's name, ':' and the stream's name. Elsewhere a stream
// becomes the extended attribute "user." + its name (UTF-8) where the file
// system keeps such attributes, and is passed over without a word where it
// does not: a file system without them has nowhere to put a stream.
#pragma once

#include <cstdint>

#include "fs/stream_names.h"
#include "support/growable_array.h"
#include "support/name_pair.h"

class FileHandle;

// A stream's contents, produced in whichever form the platform stores: into
// an open file (a stream of its own) or into memory (an attribute, set in
// one call). Each fills at most once; false when the contents failed their
// own check, which the producer has reported.
class StreamContents {
public:
  virtual uint32_t Size() const = 0;
  virtual bool WriteTo(FileHandle& output) = 0;
  virtual bool ReadInto(ByteArray& data) = 0;

protected:
  ~StreamContents() = default;
};

// Writes the stream `stream` of the file `file` (which exists). A stream
// that cannot be made raises the create error and reports "Cannot create %s"
// with the stream's narrow path; an incomplete one is removed. False when
// nothing was written, for whatever reason.
bool WriteNamedStream(const NamePair& file, const StreamPath& stream, StreamContents& contents);

// One named stream of a file, as found for archiving: its name (no ':')
// and its contents.
class StreamVisitor {
public:
  virtual void Visit(const char16_t* name, const uint8_t* data, uint32_t size) = 0;

protected:
  ~StreamVisitor() = default;
};

// Calls `visitor` for each named stream of the file that can be read whole
// (the main data is not one of them), in the order the system lists them.
// Streams larger than `limit` bytes are counted in `skipped` and not
// visited. False when the file's streams could not be listed at all; a file
// system without streams lists none and succeeds.
bool ReadNamedStreams(const NamePair& file, uint32_t limit, StreamVisitor& visitor, uint32_t& skipped);
