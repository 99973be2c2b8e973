// The files and folders an archive is built from, found on disk before any
// is written: the entries then go in a stable order (by name within each
// folder, whatever order the folder lists them in) and the progress knows
// the total from the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/archive_time.h"
#include "support/name_pair.h"

// One file or folder to add.
struct BuildInput {
  std::string diskPath;        // narrow, as the file system takes it
  std::u16string diskPathW;    // empty when the narrow path says it all
  std::string name;            // archive name, narrow (ANSI), '\' between components
  std::u16string nameW;        // empty when the name is plain ASCII
  bool isDirectory = false;
  uint64_t size = 0;
  uint32_t attributes = 0;
  ArchiveTime mtime, ctime, atime;

  NamePair Disk() const { return NamePair(diskPath.c_str(), diskPathW.empty() ? nullptr : diskPathW.c_str()); }
};

struct BuildInputs {
  std::vector<BuildInput> items;
  uint64_t totalSize = 0;  // of the files' data
};

// Finds what the names given stand for. A name is stored as given, without
// a drive, leading separators or ".." components; a folder brings
// everything in it. `archiveFullPath` (the archive being written) is left
// out wherever it turns up; so is every name that one of `excludes`
// matches (as extraction matches its masks). Names that cannot be found
// are reported as warnings.
BuildInputs CollectBuildInputs(const std::vector<std::string>& names, const std::string& archiveFullPath,
                               const std::vector<std::string>& excludes);
