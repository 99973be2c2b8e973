// The switch to the next volume as the data pipe meets it in the middle of
// an entry, on sets made by the writer.
#include "archive/volume_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/data_pipe.h"
#include "pack/record_writer.h"
#include "report/errors.h"
#include "support/crc32.h"
#include "testlib/scripted_hooks.h"
#include "testlib/volume_set.h"

namespace {

constexpr uint64_t EntryAt = MarkerSize + MainHeaderSize;
constexpr uint64_t FileCrcAt = 16;

struct VolumeSwitchTest : ::testing::Test {
  VolumeSwitchTest() { Errors().code = ExitCode::Success; }
  ~VolumeSwitchTest() override { Errors().code = ExitCode::Success; }

  // Opens the first volume at the data of its first entry, with the pipe
  // set up as the extraction does.
  void OpenFirstEntry(VolumeSet& set, const char* password = nullptr) {
    ASSERT_TRUE(reader.Open(set.WriteFiles("set.moq").c_str()));
    ASSERT_TRUE(reader.ProbeArchive(false));
    ASSERT_NE(reader.ReadBlockHeader(), 0u);
    PipeEntry entry;
    entry.header = &reader.fileHeader;
    entry.password = password;
    entry.showProgress = false;
    entry.walk = VolumeWalk::Extraction;
    pipe.BeginEntry(reader, entry);
  }

  const PipeResult& Result() const { return pipe.Result(); }

  ScriptedHooks hooks;
  ArchiveReader reader;
  DataPipe pipe;
};

ArchiveSettings InVolumes(uint64_t size, const char* password = nullptr) {
  ArchiveSettings settings;
  settings.volumeSize = size;
  settings.extendedTime = false;
  settings.password = password;
  return settings;
}

// The size of the first volume's part when the set's volumes hold `size`
// bytes: what is left behind the headers and before the end block.
uint64_t FirstPartSize(uint64_t volumeSize, const std::string& name) {
  return volumeSize - EntryAt - (EntryHeaderFixedSize + name.size()) - BlockHeaderSize;
}

TEST_F(VolumeSwitchTest, AReadEndingExactlyAtThePartEndStillSwitches) {
  const std::string data(100, 'x');
  VolumeSet set(InVolumes(EntryAt + EntryHeaderFixedSize + 1 + 48 + BlockHeaderSize));
  set.AddFile("f", data);
  set.End();
  ASSERT_EQ(FirstPartSize(set.volumes.front().bytes.size(), "f"), 48u);
  OpenFirstEntry(set);

  uint8_t buffer[48];
  EXPECT_EQ(pipe.ReadPacked(buffer, 48), 48);
  // Already in the second volume, at the continuation's data.
  EXPECT_EQ(std::string(reader.Name()), set.VolumePath(1));
  EXPECT_EQ(Result().lastPart, &reader.fileHeader);
  EXPECT_TRUE(reader.fileHeader.flags & SplitBeforeFlag);
  EXPECT_EQ(Result().packedLeft, 48);
  EXPECT_EQ(Result().packedRead, 0);
  EXPECT_EQ(Result().packedCrc, 0xFFFFFFFFu);
  EXPECT_TRUE(hooks.Logged("Extracting from set.part2.moq"));
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(VolumeSwitchTest, AReadSpanningTwoVolumesIsDecryptedAsOneRun) {
  // A first part of 40 bytes ends inside the third cipher block.
  std::string data;
  for (int i = 0; i < 64; i++) data += char('a' + i % 26);
  ArchiveSettings settings = InVolumes(0, "pw");
  settings.volumeSize = EntryAt + EntryHeaderFixedSize + 1 + SaltSize + 40 + BlockHeaderSize;
  VolumeSet set(settings);
  set.AddFile("f", data);
  set.End();
  OpenFirstEntry(set, "pw");

  uint8_t buffer[64];
  ASSERT_EQ(pipe.ReadPacked(buffer, 64), 64);
  EXPECT_EQ(std::string(buffer, buffer + 64), data);
  EXPECT_EQ(set.volumes.size(), 2u);
}

TEST_F(VolumeSwitchTest, AWrongPartCrcIsReportedAndTheSwitchGoesOn) {
  VolumeSet set(InVolumes(120));
  set.AddFile("f", std::string(200, 'y'));
  set.End();
  // Damage the first part's CRC and make its header whole again.
  std::vector<uint8_t>& bytes = set.volumes.front().bytes;
  bytes[EntryAt + FileCrcAt] ^= 1;
  const uint16_t headSize = uint16_t(bytes[EntryAt + 5] | bytes[EntryAt + 6] << 8);
  const uint32_t crc = Crc32Of(bytes.data() + EntryAt + 2, headSize - 2u);
  bytes[EntryAt] = uint8_t(crc);
  bytes[EntryAt + 1] = uint8_t(crc >> 8);
  OpenFirstEntry(set);

  std::vector<uint8_t> buffer(200);
  EXPECT_EQ(pipe.ReadPacked(buffer.data(), 200), 200);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Packed data CRC failed in f"});
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST_F(VolumeSwitchTest, AFailedSwitchPutsTheReaderBack) {
  VolumeSet set(InVolumes(120));
  set.AddFile("f", std::string(200, 'z'));
  set.End();
  OpenFirstEntry(set);
  std::remove(set.VolumePath(1).c_str());
  const int64_t dataAt = reader.Tell();

  std::vector<uint8_t> buffer(200);
  EXPECT_EQ(pipe.ReadPacked(buffer.data(), 200), -1);
  EXPECT_TRUE(Result().volumeSwitchFailed);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"The required volume is absent"});
  EXPECT_EQ(std::string(reader.Name()), set.VolumePath(0));
  EXPECT_EQ(reader.Tell(), dataAt + int64_t(reader.fileHeader.fullPackSize));
}

TEST_F(VolumeSwitchTest, AVolumeWithoutTheContinuationEndsTheEntry) {
  VolumeSet set(InVolumes(120));
  set.AddFile("f", std::string(200, 'w'));
  set.End();
  // The second volume replaced by the start of some other set.
  VolumeSet other(InVolumes(120));
  other.AddFile("g", std::string(300, 'v'));
  other.End();
  set.volumes[1] = other.volumes[0];
  OpenFirstEntry(set);

  std::vector<uint8_t> buffer(200);
  const int32_t got = pipe.ReadPacked(buffer.data(), 200);
  EXPECT_LT(got, 200);
  EXPECT_FALSE(Result().continuesInNextVolume);
  EXPECT_EQ(Result().packedLeft, 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + got).find('v'), std::string::npos);
}

}  // namespace
