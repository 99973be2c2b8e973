#include "pack/archive_builder.h"

#include "fs/file_handle.h"
#include "fs/path_parts.h"
#include "pack/archive_files.h"
#include "pack/archive_writer.h"
#include "pack/build_input.h"
#include "pack/comment_writer.h"
#include "pack/entry_adder.h"
#include "pack/os_random.h"
#include "report/hooks.h"

namespace {

// The installer keeps the whole script in memory while it runs: a megabyte
// of script is plenty.
const int64_t MaxCommentSize = 1 << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int64_t limit) {
  FileHandle file;
  if (!file.OpenOrReport(path.c_str())) return false;
  const int64_t length = file.GetLength();
  if (length < 0 || length > limit) {
    LogError("%s is too large", path.c_str());
    return false;
  }
  bytes.resize(static_cast<size_t>(length));
  return length == 0 || file.Read(bytes.data(), static_cast<uint32_t>(length)) == length;
}

// The installer stub's bytes, which go before the archive.
bool ReadInstallerHead(const BuildSettings& settings, std::vector<uint8_t>& head) {
  if (!settings.stubPath.empty() && !ReadWholeFile(settings.stubPath, head, SignatureSearchWindow)) {
    LogError("%s is not usable as an installer stub", settings.stubPath.c_str());
    return false;
  }
  return true;
}

// The installer looks for its catalog from the start of its module up to
// the archive: behind the stub's code is where it belongs.
bool AppendCatalog(const BuildSettings& settings, std::vector<uint8_t>& head) {
  if (settings.catalogPath.empty()) return true;
  std::vector<uint8_t> catalog, block;
  std::string problem;
  if (!ReadWholeFile(settings.catalogPath, catalog, 2 * MaxCatalogSize)) return false;
  if (!PrepareCatalogBlock(catalog, block, problem)) {
    LogError("%s %s", settings.catalogPath.c_str(), problem.c_str());
    return false;
  }
  head.insert(head.end(), block.begin(), block.end());
  return true;
}

// The writer failed (a volume that could not be created, a write that did
// not go through): what was written is deleted, and the run ends with the
// error already reported, or a write error.
ExitCode Unfinished(ArchiveFiles& archive) {
  LogError("%s could not be written", archive.FirstName().c_str());
  // The failure itself (a volume that could not be created) has usually
  // set the code already.
  if (Errors().code == ExitCode::Success || Errors().code == ExitCode::Warning) Raise(ExitCode::WriteError);
  archive.DeleteAll();
  return Errors().code;
}

}  // namespace

ExitCode BuildArchive(const std::string& archiveName, const std::vector<std::string>& names,
                      const BuildSettings& settings, BuildProgress& progress) {
  std::vector<uint8_t> head;
  if (!ReadInstallerHead(settings, head)) return ExitCode::FatalError;
  std::vector<uint8_t> comment;
  if (!settings.commentPath.empty() && !ReadWholeFile(settings.commentPath, comment, MaxCommentSize))
    return ExitCode::FatalError;
  if (!AppendCatalog(settings, head)) return ExitCode::FatalError;

  ArchiveFiles archive(archiveName, settings.volumeSize > 0, settings.oldNumbering);
  char archiveFull[NameBufferSize];
  FullPathName(archive.FirstName().c_str(), archiveFull);
  BuildInputs inputs = CollectBuildInputs(names, archiveFull, settings.excludes);
  for (BuildInput& item : inputs.items) ApplyTimePolicy(settings.times, item.mtime, item.ctime, item.atime);

  // An existing archive is replaced only by a complete new one: until then
  // the new one is written beside it.
  if (!archive.Create()) return Errors().code;
  ArchiveWriter writer(archive.First(), &archive);
  if (!head.empty() && !writer.WriteStub(head.data(), head.size())) {
    LogError("%s is not usable as an installer stub", settings.stubPath.c_str());
    archive.DeleteAll();
    return ExitCode::FatalError;
  }
  ArchiveSettings written;
  written.solid = settings.solid;
  written.volumeSize = settings.volumeSize;
  written.oldNumbering = settings.oldNumbering;
  if (settings.encrypt) {
    written.password = settings.password.c_str();
    written.encryptHeaders = settings.encryptHeaders;
    // A salt that repeats across archives would let one derivation serve
    // them all; only the system's random source is good enough.
    if (!OsRandomBytes(written.salt, sizeof written.salt)) {
      LogError("No random salt could be had from the system");
      archive.DeleteAll();
      return ExitCode::FatalError;
    }
  }
  if (!writer.Begin(written)) return Unfinished(archive);
  // The comment goes first: readers look for it before the first entry.
  if (!comment.empty())
    AddScriptComment(writer, PrepareCommentText(comment),
                     settings.method > 0 ? settings.method : LzEncoder::DefaultLevel);
  EntryAdder adder(writer, progress, inputs.totalSize, settings.method, settings.coder,
                   settings.solid ? settings.solidGroupSize : 0);
  adder.extras = settings.extras;
  for (const BuildInput& item : inputs.items) {
    adder.Add(item);
    if (writer.Failed()) break;
  }
  if (!writer.End()) return Unfinished(archive);
  // A cancel after the last entry's check still counts: the new archive
  // goes, as it would have a moment earlier.
  Hooks().PumpOneMessage();
  if (Interaction().cancelState != CancelState::Running) FatalExit(ExitCode::UserBreak);
  if (archive.ReplacesExisting() && Errors().code != ExitCode::Success) {
    LogError("%s is left as it was: the new archive is incomplete", archive.FirstName().c_str());
    archive.DeleteAll();
  } else {
    archive.MoveIntoPlace();
  }
  return Errors().code;
}
