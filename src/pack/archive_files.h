// The files an archive is written to: one, or the volumes of a set, named
// as the reader will look for them. Every file is written beside what it
// replaces and moved into place only when the whole archive is complete.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fs/file_handle.h"
#include "pack/archive_sink.h"

class ArchiveFiles final : public VolumeSinks {
public:
  // `volumes`: the archive is split, and its first file is named for the
  // set ("setup.part1.exe"; with `oldNumbering` the name itself).
  ArchiveFiles(const std::string& archive, bool volumes, bool oldNumbering);

  // Creates the first file; reports and raises the create error on failure.
  bool Create();
  ArchiveSink& First() { return *sinks_.front(); }
  ArchiveSink* NextVolume() override;

  // The name of the first file.
  const std::string& FirstName() const { return firstName_; }
  // Any file of the set replaces one that was there.
  bool ReplacesExisting() const;
  // Moves every file into place; false (reported) when one could not be.
  bool MoveIntoPlace();
  void DeleteAll();

private:
  bool CreateFile(const char* name);

  bool oldNumbering_;
  std::string firstName_;
  char nextName_[NameBufferSize] = {};
  std::vector<std::unique_ptr<FileHandle>> files_;
  std::vector<std::unique_ptr<FileSink>> sinks_;
};
