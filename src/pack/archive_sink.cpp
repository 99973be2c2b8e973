/*
 * Sinks append bytes, and rewrite earlier ones only within what has been written.
 */
#include "pack/archive_sink.h"

#include <cstring>

bool MemorySink::Write(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
  return true;
}

bool MemorySink::WriteAt(uint64_t offset, const void* data, size_t size) {
  // Offset is checked first, then size against the rest, so offset + size cannot overflow.
  if (offset > bytes.size() || size > bytes.size() - offset) return false;
  memcpy(bytes.data() + offset, data, size);
  return true;
}

// FileHandle writes take 32-bit sizes.
static void WriteInPieces(FileHandle& file, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // Pieces of at most 0x40000000 bytes: 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const uint32_t n = size < 0x40000000 ? uint32_t(size) : 0x40000000u;
    file.Write(p, n);
    p += n;
    size -= n;
  }
}

bool FileSink::Write(const void* data, size_t size) {
  WriteInPieces(file_, data, size);
  size_ += size;
  return true;
}

bool FileSink::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  if (!file_.SeekOrFail(int64_t(offset), SeekOrigin::Begin)) return false;
  WriteInPieces(file_, data, size);
  // Seeks back to the end so that later Write calls append.
  return file_.SeekOrFail(int64_t(size_), SeekOrigin::Begin);
}
