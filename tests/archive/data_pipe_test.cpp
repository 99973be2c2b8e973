// The data pipe over entries of real archive files made by the writer.
#include "archive/data_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "report/errors.h"
#include "report/tick_count.h"
#include "report/user_break.h"
#include "pack/aes_encryptor.h"
#include "support/crc32.h"
#include "testlib/archive_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

uint32_t fakeTicks = 0;
uint32_t FakeTicks() {
  return fakeTicks;
}

// Keeps what the progress calls were given.
class ProgressHooks : public ScriptedHooks {
public:
  void UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t entrySize,
                      uint64_t entryDone) override {
    ScriptedHooks::UpdateProgress(volumeSize, volumePosition, entrySize, entryDone);
    positions.push_back(volumePosition);
    lastVolumeSize = volumeSize;
    lastEntrySize = entrySize;
  }
  std::vector<uint64_t> positions;
  uint64_t lastVolumeSize = 0;
  uint64_t lastEntrySize = 0;
};

class DataPipeTest : public testing::Test {
protected:
  DataPipeTest() {
    Errors().code = ExitCode::Success;
    // A user break must not end the test program unless a test asks so.
    Errors().exitOnBreak = false;
    previousTicks_ = SetTickSource(FakeTicks);
    ResetUserBreakClock();
    fakeTicks = 0;
  }
  ~DataPipeTest() override {
    SetTickSource(previousTicks_);
    ResetUserBreakClock();
    Errors().code = ExitCode::Success;
  }

  // Opens an archive holding one stored entry and stops at its data, with
  // the pipe set up as the extraction does for it. A test that wants the
  // data elsewhere changes `entry` and begins again.
  void OpenEntry(const std::string& data, uint64_t unpackedSize) {
    ASSERT_TRUE(fixture.Writer().BeginFile(ArchiveFixture::Info("entry"), PackMethod{}, unpackedSize));
    ASSERT_TRUE(fixture.Writer().WritePacked(data.data(), data.size()));
    ASSERT_TRUE(fixture.Writer().EndFile(Crc32Of(data.data(), uint32_t(unpackedSize))));
    fixture.End();
    path = fixture.WriteFile();
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_TRUE(reader.ProbeArchive(false));
    ASSERT_NE(reader.ReadBlockHeader(), 0u);
    entry.header = &reader.fileHeader;
    entry.password = "";
    entry.volumeSize = uint64_t(reader.GetLength());
    pipe.BeginEntry(reader, entry);
  }

  // Back at the start of the entry's data, with `entry` as it is now.
  void BeginAgain() {
    reader.Seek(int64_t(reader.nextBlockPos - reader.fileHeader.fullPackSize), SeekOrigin::Begin);
    pipe.BeginEntry(reader, entry);
  }

  const PipeResult& Result() const { return pipe.Result(); }
  bool CrcMatches() const { return ~Result().unpackedCrc == reader.fileHeader.fileCrc; }

  ProgressHooks hooks;
  ArchiveFixture fixture;
  std::string path;
  ArchiveReader reader;
  PipeEntry entry;
  DataPipe pipe;

private:
  TickSource previousTicks_ = nullptr;
};

}  // namespace

TEST_F(DataPipeTest, StoredCopyIntoMemory) {
  const std::string data(150000, 'd');
  OpenEntry(data, data.size());
  std::vector<uint8_t> out(data.size());
  entry.memory = out.data();
  entry.memorySize = uint32_t(out.size());
  BeginAgain();
  pipe.CopyStored(reader.fileHeader.fullUnpSize);
  EXPECT_EQ(std::string(out.begin(), out.end()), data);
  EXPECT_EQ(Result().unpackedTotal, data.size());
  EXPECT_EQ(Result().packedLeft, 0);
  EXPECT_TRUE(CrcMatches());
  // Packed bytes are checksummed only for a part that continues elsewhere.
  EXPECT_EQ(Result().packedCrc, 0xFFFFFFFFu);
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(DataPipeTest, MemoryOutputTooSmallDropsWholeChunks) {
  const std::string data(70000, 'm');
  OpenEntry(data, data.size());
  std::vector<uint8_t> out(65536 + 10, 0);
  entry.memory = out.data();
  entry.memorySize = 10;
  BeginAgain();
  pipe.CopyStored(reader.fileHeader.fullUnpSize);
  // The first chunk of 65536 did not fit, nor did the 4464 bytes after it.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 10), std::vector<uint8_t>(10, 0));
  EXPECT_EQ(Result().unpackedTotal, data.size());
  EXPECT_TRUE(CrcMatches());
}

TEST_F(DataPipeTest, FileOutputAndTestMode) {
  const std::string data = "file contents";
  OpenEntry(data, data.size());
  const std::string outPath = fixture.Folder().Path("out.bin");
  FileHandle output;
  ASSERT_TRUE(output.Create(outPath.c_str()));
  entry.output = &output;
  BeginAgain();
  pipe.CopyStored(reader.fileHeader.fullUnpSize);
  ASSERT_TRUE(output.Close());
  EXPECT_EQ(fixture.Folder().Read("out.bin"), data);
  EXPECT_TRUE(CrcMatches());

  // The same entry again in test mode: nothing reaches the file.
  ASSERT_TRUE(output.Create(outPath.c_str()));
  entry.testMode = true;
  BeginAgain();
  pipe.CopyStored(reader.fileHeader.fullUnpSize);
  ASSERT_TRUE(output.Close());
  EXPECT_EQ(fixture.Folder().Read("out.bin"), "");
  EXPECT_TRUE(CrcMatches());
}

TEST_F(DataPipeTest, PackedSizeZero) {
  OpenEntry("", 0);
  uint8_t buffer[16];
  EXPECT_EQ(pipe.ReadPacked(buffer, 16), 0);
  std::vector<uint8_t> out(1);
  entry.memory = out.data();
  entry.memorySize = 1;
  BeginAgain();
  pipe.CopyStored(0);
  EXPECT_EQ(Result().unpackedTotal, 0u);
  EXPECT_TRUE(CrcMatches());
}

TEST_F(DataPipeTest, StoredEntryWithMorePackedThanUnpacked) {
  // As an encrypted stored entry padded to whole blocks would be.
  const std::string data = "0123456789abcdef";
  OpenEntry(data, 10);
  std::vector<uint8_t> out(16, 0);
  entry.memory = out.data();
  entry.memorySize = 16;
  BeginAgain();
  pipe.CopyStored(reader.fileHeader.fullUnpSize);
  EXPECT_EQ(Result().unpackedTotal, 10u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 10), "0123456789");
  EXPECT_EQ(out[10], 0);
  EXPECT_EQ(Result().packedLeft, 0);
  EXPECT_EQ(Result().packedRead, 16);
  EXPECT_TRUE(CrcMatches());
}

TEST_F(DataPipeTest, ReadsStopAtTheEntrysPackedSize) {
  OpenEntry("abcdefghij", 10);
  uint8_t buffer[32] = {};
  EXPECT_EQ(pipe.ReadPacked(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, buffer + 4), "abcd");
  EXPECT_EQ(pipe.ReadPacked(buffer, 32), 6);
  EXPECT_EQ(std::string(buffer, buffer + 6), "efghij");
  EXPECT_EQ(pipe.ReadPacked(buffer, 32), 0);
  EXPECT_EQ(Result().packedRead, 10);
  // Progress after every read: the volume position is the block's start
  // plus what was read of it.
  ASSERT_EQ(hooks.positions.size(), 3u);
  EXPECT_EQ(hooks.positions[0], reader.curBlockPos + 4);
  EXPECT_EQ(hooks.positions[2], reader.curBlockPos + 10);
  EXPECT_EQ(hooks.lastVolumeSize, fixture.Size());
  EXPECT_EQ(hooks.lastEntrySize, 10u);

  entry.showProgress = false;
  BeginAgain();
  pipe.ReadPacked(buffer, 32);
  EXPECT_EQ(hooks.positions.size(), 3u);
}

TEST_F(DataPipeTest, PartThatContinuesInTheNextVolume) {
  OpenEntry("first part", 10);
  reader.fileHeader.flags |= SplitAfterFlag;
  pipe.BeginEntry(reader, entry);
  uint8_t buffer[10];
  // The read that uses the part up switches volumes before it returns; no
  // next volume can be had, so it fails.
  EXPECT_EQ(pipe.ReadPacked(buffer, 10), -1);
  EXPECT_TRUE(Result().volumeSwitchFailed);
  EXPECT_EQ(~Result().packedCrc, Crc32Of("first part", 10));
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"The required volume is absent"});
}

TEST_F(DataPipeTest, ClosedArchiveFailsAtOnce) {
  OpenEntry("data", 4);
  reader.Close();
  uint8_t buffer[4];
  EXPECT_EQ(pipe.ReadPacked(buffer, 4), -1);
  EXPECT_EQ(hooks.progressCalls, 0);
}

// Reads continue the cipher chain; the last one ends in the padding of a
// stored entry (100 bytes in 112), which is decrypted along with it.
TEST_F(DataPipeTest, EncryptedDataIsDecryptedAcrossReads) {
  const uint8_t salt[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  std::vector<uint8_t> plain(112, 0);
  for (size_t i = 0; i < 100; i++) plain[i] = uint8_t(i * 7 + 3);
  uint8_t key[16], iv[16];
  ASSERT_TRUE(DeriveKeyAndIv("pipe secret", salt, false, key, iv));
  std::vector<uint8_t> cipher = plain;
  AesEncryptor encryptor;
  encryptor.SetKey(key, iv);
  encryptor.EncryptCbc(cipher.data(), cipher.size() / 16);
  OpenEntry(std::string(cipher.begin(), cipher.end()), 100);
  EntryHeader& header = reader.fileHeader;
  header.flags |= EncryptedFlag | SaltFlag;
  header.unpVer = 29;
  std::copy(salt, salt + 8, header.salt);

  entry.password = "pipe secret";
  BeginAgain();
  EXPECT_TRUE(pipe.Decrypting());
  std::vector<uint8_t> out(160, 0xEE);
  EXPECT_EQ(pipe.ReadPacked(out.data(), 32), 32);
  EXPECT_EQ(pipe.ReadPacked(out.data() + 32, 64), 64);
  EXPECT_EQ(pipe.ReadPacked(out.data() + 96, 64), 16);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 112), plain);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 112, out.end()), std::vector<uint8_t>(48, 0xEE));

  entry.password = "";  // no password: nothing to decrypt
  BeginAgain();
  EXPECT_FALSE(pipe.Decrypting());
}

TEST_F(DataPipeTest, UserBreakEndsTheRun) {
  fakeTicks = 100;
  CheckUserBreak();
  fakeTicks = 1000;
  EXPECT_EXIT(
      {
        Errors().exitOnBreak = true;
        Interaction().cancelState = CancelState::Cancelled;
        uint8_t byte = 0;
        pipe.WriteUnpacked(&byte, 1);
      },
      testing::ExitedWithCode(255), "");
}
