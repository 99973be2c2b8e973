// Small archives made by the project's own writer in memory, for tests that
// damage them on purpose and read them back through a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "testlib/temp_dir.h"

class LzEncoder;

class ArchiveFixture {
public:
  // `stub` bytes go before the archive, as in an installer module.
  explicit ArchiveFixture(const std::string& stub = "", bool solid = false);
  // With the writer's settings (password, encrypted headers, salt).
  explicit ArchiveFixture(const ArchiveSettings& settings);

  // Each returns the offset of the block it wrote.
  uint64_t AddFile(const std::string& name, const std::string& data);
  // Packed by `encoder`; with `solid` it continues the previous packed entry.
  uint64_t AddPackedFile(LzEncoder& encoder, const std::string& name, const std::string& data, bool solid);
  uint64_t AddDirectory(const std::string& name);
  uint64_t AddComment(const std::string& text);
  uint64_t AddSubBlock(const std::string& name, const std::string& data);
  uint64_t End();

  ArchiveWriter& Writer() { return writer_; }
  std::vector<uint8_t>& Bytes() { return sink_.bytes; }
  uint64_t Size() const { return sink_.bytes.size(); }
  // Offset of the main header (right behind the marker).
  uint64_t MainHeaderOffset() const { return writer_.ArchiveStart() + MarkerSize; }

  // Damage.
  void Put8(uint64_t offset, uint8_t value);
  void Put16(uint64_t offset, uint16_t value);
  void Put32(uint64_t offset, uint32_t value);
  void Truncate(uint64_t size);
  // Recomputes `headCrc` of the header at `blockOffset` over its whole
  // `headSize`, so that a damaged field is not caught by the CRC.
  void FixHeaderCrc(uint64_t blockOffset);

  // Writes the bytes to a file in the fixture's own temporary folder and
  // returns its path; the folder goes with the fixture.
  std::string WriteFile(const std::string& fileName = "fixture.moq");
  const TempDir& Folder() const { return folder_; }

  static EntryInfo Info(const std::string& name);

private:
  MemorySink sink_;
  ArchiveWriter writer_{sink_};
  TempDir folder_;
};
