/*
 * Builds a multi-volume archive in memory with ArchiveWriter and then writes its volumes out as a
 * named set. The writer starts on the first MemorySink and calls NextVolume for each further one.
 * Entries go in through AddFile or AddPacked, and End closes the archive before WriteFiles names
 * and writes every volume.
 */
#include "testlib/volume_set.h"

#include <gtest/gtest.h>

#include "archive/volume_names.h"
#include "support/crc32.h"
#include "testlib/archive_fixture.h"

// Members are built in declaration order, so volumes already holds its one sink when writer_,
// declared last, takes it. A stub is written before Begin, so it precedes the archive in volume 0.
VolumeSet::VolumeSet(const ArchiveSettings& settings, const std::string& stub)
    : volumes(1), settings_(settings), writer_(volumes.front(), this) {
  if (!stub.empty()) {
    EXPECT_TRUE(writer_.WriteStub(stub.data(), stub.size()));
  }
  EXPECT_TRUE(writer_.Begin(settings));
}

// A deque keeps earlier elements in place on emplace_back, so sinks the writer already holds stay
// valid.
ArchiveSink* VolumeSet::NextVolume() {
  volumes.emplace_back();
  return &volumes.back();
}

void VolumeSet::AddFile(const std::string& name, const std::string& data) {
  EXPECT_TRUE(writer_.AddStoredFile(ArchiveFixture::Info(name), data.data(), data.size()));
}

void VolumeSet::AddPacked(const std::string& name, const std::vector<uint8_t>& packed,
                          const PackMethod& packing, const std::string& data) {
  EXPECT_TRUE(writer_.BeginFile(ArchiveFixture::Info(name), packing, data.size()));
  EXPECT_TRUE(writer_.WritePacked(packed.data(), packed.size()));
  EXPECT_TRUE(writer_.EndFile(Crc32Of(data.data(), uint32_t(data.size()))));
}

void VolumeSet::End() {
  EXPECT_TRUE(writer_.End());
}

// paths_ is rebuilt on each call, and NextVolumeName turns name into the next volume's name in
// place after each write.
std::string VolumeSet::WriteFiles(const std::string& firstName) {
  paths_.clear();
  char name[NameBufferSize];
  if (settings_.oldNumbering) {
    StrCopyZ(name, firstName.c_str(), sizeof name);
  } else {
    EXPECT_TRUE(FirstVolumeName(firstName.c_str(), name, sizeof name));
  }
  for (const MemorySink& volume : volumes) {
    folder_.Write(name, std::string(volume.bytes.begin(), volume.bytes.end()));
    paths_.push_back(folder_.Path(name));
    NextVolumeName(name, settings_.oldNumbering);
  }
  return paths_.front();
}
