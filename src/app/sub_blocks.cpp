#include "app/sub_blocks.h"

#include "app/extraction_run.h"
#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "fs/file_handle.h"
#include "fs/file_security.h"
#include "fs/folders.h"
#include "fs/named_streams.h"
#include "fs/paths.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/charset.h"

namespace {

// The stream's data straight from the sub-block, into whichever form the
// platform stores.
class SubBlockStream final : public StreamContents {
public:
  explicit SubBlockStream(ArchiveReader& reader) : reader_(reader) {}
  uint32_t Size() const override { return reader_.subHeader.unpSize; }
  bool WriteTo(FileHandle& output) override { return UnpackSubBlockData(reader_, nullptr, &output); }
  bool ReadInto(ByteArray& data) override { return UnpackSubBlockData(reader_, &data, nullptr); }

private:
  ArchiveReader& reader_;
};

}  // namespace

void ApplySubBlock(const ExtractOptions& options, ArchiveReader& reader, const char* narrow,
                   const char16_t* wide) {
  const char* name = reader.subHeader.fileName;
  if (options.restoreSecurity && StrEqual(name, "ACL")) ApplySecurity(reader, narrow, wide);
  if (StrEqual(name, "STM")) ExtractStream(reader, narrow, wide);
}

void ApplySecurity(ArchiveReader& reader, const char* narrow, const char16_t* wide) {
  if (!FileSecurityApplies()) return;
  ByteArray descriptor;
  if (!UnpackSubBlockData(reader, &descriptor, nullptr)) return;
  EnablePrivileges();
  if (!SetSecurityDescriptor(NamePair(narrow, wide), descriptor.items, size_t(descriptor.count),
                             SecurityPrivilegeHeld())) {
    ReportError(LoadText(MsgSecurityNotSet), reader.Name(), narrow);
    Raise(ExitCode::Warning);
  }
}

void ExtractStream(ArchiveReader& reader, const char* narrow, const char16_t* wide) {
  if (NtMajorVersion() == 0) return;
  char16_t file[NameBufferSize];
  if (!WStrAbsent(wide))
    WStrCopyZ(file, wide, NameBufferSize);
  else if (!NarrowToWide(narrow, file, NameBufferSize))
    file[0] = 0;
  const ByteArray& rawName = reader.subHeader.subData;
  StreamPath stream;
  if (file[0] == 0 ||
      MakeStreamPath(file, rawName.items, size_t(rawName.count), stream) != StreamNameCheck::Ok) {
    Raise(ExitCode::CrcError);
    return;
  }

  // Writing a stream changes the file's times, and a read-only file takes
  // no stream: both are put back afterwards.
  FoundEntry found;
  const bool mainFound = FindSingle(narrow, wide, found);
  if (mainFound && (found.attributes & ReadOnlyAttribute))
    SetAttributes(narrow, wide, found.attributes & ~ReadOnlyAttribute);
  SubBlockStream contents(reader);
  WriteNamedStream(NamePair(narrow, wide), stream, contents);
  if (!mainFound) return;
  FileHandle main;
  if (main.Open(narrow, wide, true, true)) main.SetRawTimes(found.rawCreation, found.rawAccess, found.rawWrite);
  main.Close();
  SetAttributes(narrow, wide, found.attributes);
}
