/*
 * Creates and tracks the files of one archive or volume set: each file gets a FileHandle and a
 * FileSink on it, kept in step in two vectors. The writer pulls later volumes through NextVolume;
 * finished files are moved into place together or all deleted.
 */
#include "pack/archive_files.h"

#include "archive/volume_names.h"
#include "report/errors.h"

ArchiveFiles::ArchiveFiles(const std::string& archive, bool volumes, bool oldNumbering)
    : oldNumbering_(oldNumbering), firstName_(archive) {
  char first[NameBufferSize];
  // With new numbering the first name is derived for the set; otherwise, or when no such name can
  // be formed, the given name stays.
  if (volumes && !oldNumbering && FirstVolumeName(archive.c_str(), first, sizeof first)) firstName_ = first;
  StrCopyZ(nextName_, firstName_.c_str(), sizeof nextName_);
}

bool ArchiveFiles::CreateFile(const char* name) {
  auto file = std::make_unique<FileHandle>();
  if (!file->CreateReplacement(name)) {
    Raise(ExitCode::CreateError);
    ReportCreateError(name);
    return false;
  }
  // The sink refers to the handle, which keeps a fixed address inside its unique_ptr while the
  // vector grows.
  sinks_.push_back(std::make_unique<FileSink>(*file));
  files_.push_back(std::move(file));
  return true;
}

bool ArchiveFiles::Create() {
  return CreateFile(firstName_.c_str());
}

ArchiveSink* ArchiveFiles::NextVolume() {
  NextVolumeName(nextName_, oldNumbering_);
  if (!CreateFile(nextName_)) return nullptr;
  return sinks_.back().get();
}

bool ArchiveFiles::ReplacesExisting() const {
  for (const auto& file : files_)
    if (file->ReplacesExisting()) return true;
  return false;
}

bool ArchiveFiles::MoveIntoPlace() {
  bool ok = true;
  for (const auto& file : files_) {
    if (file->MoveIntoPlace()) continue;
    Raise(ExitCode::CreateError);
    ReportCreateError(file->ReplacesExisting() ? file->targetName : file->narrowName);
    ok = false;
  }
  return ok;
}

void ArchiveFiles::DeleteAll() {
  for (const auto& file : files_) file->CloseAndDelete();
}
