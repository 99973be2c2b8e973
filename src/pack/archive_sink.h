// Where the archive writer's bytes go: memory, a file, or the files of a
// set of volumes. Apart from the writer, so that the volume splitter can
// hand out sinks without knowing the blocks that fill them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/file_handle.h"

// Where archive bytes go. Bytes already written can be overwritten in place
// (the header of an entry is finished after its data).
class ArchiveSink {
public:
  virtual bool Write(const void* data, size_t size) = 0;
  virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  virtual uint64_t Size() const = 0;

protected:
  ~ArchiveSink() = default;
};

class MemorySink final : public ArchiveSink {
public:
  bool Write(const void* data, size_t size) override;
  bool WriteAt(uint64_t offset, const void* data, size_t size) override;
  uint64_t Size() const override { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

// An archive file being written. The handle is the caller's, open for
// writing (FileHandle::Create); a failed write goes through the handle's own
// retry question and error exit.
class FileSink final : public ArchiveSink {
public:
  explicit FileSink(FileHandle& file) : file_(file) {}
  bool Write(const void* data, size_t size) override;
  bool WriteAt(uint64_t offset, const void* data, size_t size) override;
  uint64_t Size() const override { return size_; }

private:
  FileHandle& file_;
  uint64_t size_ = 0;
};

// The files of a multi-volume set after the first. Each call completes the
// volume before and hands out the sink of the following one (null when it
// cannot be made); the sink stays valid until the writer is destroyed.
class VolumeSinks {
public:
  virtual ArchiveSink* NextVolume() = 0;

protected:
  ~VolumeSinks() = default;
};
