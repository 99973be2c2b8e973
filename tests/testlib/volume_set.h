// Multi-volume archives made by the project's own writer in memory, written
// out as files named as a set is named, for tests of the volume switch.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "testlib/temp_dir.h"

class VolumeSet : public VolumeSinks {
public:
  // `settings.volumeSize` must be set; the writer is begun (after `stub`).
  explicit VolumeSet(const ArchiveSettings& settings, const std::string& stub = "");

  ArchiveSink* NextVolume() override;

  // A stored file, or one whose packed bytes are given (`packing`).
  void AddFile(const std::string& name, const std::string& data);
  void AddPacked(const std::string& name, const std::vector<uint8_t>& packed, const PackMethod& packing,
                 const std::string& data);
  void End();

  // Writes the volumes into the set's folder; the first is `firstName`, the
  // others are named from it by the set's numbering. Returns the first's path.
  std::string WriteFiles(const std::string& firstName);
  // The path of volume `index` (from 0) as WriteFiles named it.
  const std::string& VolumePath(size_t index) const { return paths_.at(index); }

  ArchiveWriter& Writer() { return writer_; }
  std::deque<MemorySink> volumes;
  const TempDir& Folder() const { return folder_; }

private:
  ArchiveSettings settings_;
  TempDir folder_;
  std::vector<std::string> paths_;
  ArchiveWriter writer_;
};
