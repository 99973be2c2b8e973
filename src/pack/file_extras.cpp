#include "pack/file_extras.h"

#include "archive/comment.h"
#include "fs/file_security.h"
#include "fs/named_streams.h"
#include "pack/archive_writer.h"
#include "report/errors.h"

namespace {

class StreamAdder final : public StreamVisitor {
public:
  explicit StreamAdder(ArchiveWriter& writer) : writer_(writer) {}
  void Visit(const char16_t* name, const uint8_t* data, uint32_t size) override {
    if (!writer_.AddStream(name, data, size)) failed++;
  }
  uint32_t failed = 0;

private:
  ArchiveWriter& writer_;
};

}  // namespace

void AddFileExtras(ArchiveWriter& writer, const FileExtras& extras, const BuildInput& input) {
  const NamePair disk = input.Disk();
  const char* diskPath = input.diskPath.c_str();
  if (extras.security) {
    ByteArray descriptor;
    // Off Windows there is no descriptor to store, and -ow does nothing.
    if (GetSecurityDescriptor(disk, descriptor) &&
        !writer.AddSecurity(descriptor.items, size_t(descriptor.count)) && !writer.Failed()) {
      LogError("%s: its security descriptor cannot be stored", diskPath);
      Raise(ExitCode::Warning);
    }
  }
  if (extras.streams) {
    StreamAdder adder(writer);
    uint32_t tooLarge = 0;
    // The installer unpacks a stream into memory where it has to; the
    // bound keeps that sane.
    if (!ReadNamedStreams(disk, MaxSubBlockMemorySize, adder, tooLarge)) {
      LogError("%s: its streams cannot be read", diskPath);
      Raise(ExitCode::Warning);
    }
    // A writer that failed is reported once by the caller.
    if (tooLarge + adder.failed > 0 && !writer.Failed()) {
      LogError("%s: %u of its streams left out (over 16 MiB, or a name too long)", diskPath,
               tooLarge + adder.failed);
      Raise(ExitCode::Warning);
    }
  }
}
