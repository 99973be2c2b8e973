/*
 * Carries out the sub-blocks read after an extracted file. ApplySubBlock picks the handler by the
 * sub-block's name, so a security descriptor is applied only when the run restores security. Both
 * handlers unpack the data through the reader at its current sub-block. SubBlockStream lets
 * WriteNamedStream take that data either written to a file or read into memory.
 */
#include "app/sub_blocks.h"

#include "app/extraction_run.h"
#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "fs/file_handle.h"
#include "fs/file_security.h"
#include "fs/folder_scan.h"
#include "fs/folders.h"
#include "fs/named_streams.h"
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
  // The size comes from the current sub-header, so this object is only meaningful while the reader
  // stays on that sub-block.
  uint32_t Size() const override { return reader_.subHeader.unpSize; }
  bool WriteTo(FileHandle& output) override { return UnpackSubBlockData(reader_, nullptr, &output); }
  bool ReadInto(ByteArray& data) override { return UnpackSubBlockData(reader_, &data, nullptr); }

private:
  ArchiveReader& reader_;
};

}  // namespace

void ApplySubBlock(const ExtractOptions& options, ArchiveReader& reader, const NamePair& file) {
  const char* name = reader.subHeader.fileName;
  if (options.restoreSecurity && StrEqual(name, "ACL")) ApplySecurity(reader, file);
  if (StrEqual(name, "STM")) ExtractStream(reader, file);
}

void ApplySecurity(ArchiveReader& reader, const NamePair& file) {
  if (!FileSecurityApplies()) return;
  ByteArray descriptor;
  if (!UnpackSubBlockData(reader, &descriptor, nullptr)) return;
  EnablePrivileges();
  if (!SetSecurityDescriptor(file, descriptor.items, size_t(descriptor.count), SecurityPrivilegeHeld())) {
    ReportError(LoadText(MsgSecurityNotSet), reader.Name(), file.narrow);
    Raise(ExitCode::Warning);
  }
}

void ExtractStream(ArchiveReader& reader, const NamePair& file) {
  // With an NT version of 0, no stream is written and no error is raised.
  if (NtMajorVersion() == 0) return;
  char16_t fileW[NameBufferSize];
  // The stream path is built from the wide name, so a narrow name that fails to convert becomes
  // empty and is treated like a bad stream name.
  if (file.HasWide())
    WStrCopyZ(fileW, file.wide, NameBufferSize);
  else if (!NarrowToWide(file.narrow, fileW, NameBufferSize))
    fileW[0] = 0;
  const ByteArray& rawName = reader.subHeader.subData;
  StreamPath stream;
  if (fileW[0] == 0 ||
      MakeStreamPath(fileW, rawName.items, size_t(rawName.count), stream) != StreamNameCheck::Ok) {
    Raise(ExitCode::CrcError);
    return;
  }

  // Writing a stream changes the file's times, and a read-only file takes
  // no stream: both are put back afterwards.
  FoundEntry found;
  // The attributes and times are captured before writing so they can be restored afterwards. If
  // the file is not found, the stream is still written but nothing is restored.
  const bool mainFound = FindSingle(file, found);
  if (mainFound && (found.attributes & ReadOnlyAttribute))
    SetAttributes(file, found.attributes & ~ReadOnlyAttribute);
  SubBlockStream contents(reader);
  WriteNamedStream(file, stream, contents);
  if (!mainFound) return;
  FileHandle main;
  if (main.Open(file, true, true)) main.SetRawTimes(found.rawCreation, found.rawAccess, found.rawWrite);
  main.Close();
  // Runs even when the open failed, so a read-only flag removed above is always put back.
  SetAttributes(file, found.attributes);
}
