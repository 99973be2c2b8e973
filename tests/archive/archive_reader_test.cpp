// Opening and walking archives made by the writer, intact and damaged byte
// by byte: every failure the reader can meet, with its message and exit code.
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/data_pipe.h"
#include "format/block_layout.h"
#include "pack/record_writer.h"
#include "report/errors.h"
#include "report/tick_count.h"
#include "report/user_break.h"
#include "testlib/archive_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

// These strings are compared verbatim with what hooks.Errors() collects, so any change to the
// reader's wording must be made here too.
const char* const UnexpectedEnd = "Unexpected end of archive";
const char* const UnknownFormat = "The archive is either in unknown format or damaged";
const char* const ArchiveHeaderCorrupt = "The archive header is corrupt";

std::string HeaderCorrupt(const std::string& name) {
  return "The file \"" + name + "\" header is corrupt";
}

// A main header of the caller's making behind a marker, then an end block.
std::vector<uint8_t> RawArchive(uint16_t mainFlags, const std::vector<uint8_t>& extra) {
  // The marker comes first, so the archive is found at offset 0 with no stub in front of it.
  std::vector<uint8_t> bytes(ArchiveMarker, ArchiveMarker + MarkerSize);
  HeaderBuilder main(ArchiveHeaderType, mainFlags);
  // Two zeroed fields of 2 and 4 bytes come before the caller's bytes, so `extra` follows them
  // directly; UnsupportedEncryption puts its version byte there.
  main.Put16(0);
  main.Put32(0);
  main.PutBytes(extra.data(), extra.size());
  main.Finish();
  bytes.insert(bytes.end(), main.Bytes().begin(), main.Bytes().end());
  // The end block has no flags and no body, so its header is the whole block;
  // UnsupportedEncryption drops it by trimming exactly BlockHeaderSize bytes.
  HeaderBuilder end(EndArchiveType, 0);
  end.Finish();
  bytes.insert(bytes.end(), end.Bytes().begin(), end.Bytes().end());
  return bytes;
}

// Opens the fixture's file; the reader stays usable for the test.
bool OpenFixture(ArchiveFixture& fixture, ArchiveReader& reader, bool probe = true,
                 bool enableBroken = false) {
  // The file is written from the fixture's current bytes, so edits made earlier through Put8,
  // Put16, Put32 or Truncate are what the reader sees.
  const std::string path = fixture.WriteFile();
  if (!reader.Open(path.c_str())) return false;
  // With probe false, only the file is opened, and the test calls ProbeArchive itself.
  // enableBroken is passed through so a damaged main header can still be accepted.
  return !probe || reader.ProbeArchive(enableBroken);
}

class ArchiveReaderTest : public testing::Test {
protected:
  // Errors() is shared by all tests. Resetting its code both on construction and on destruction
  // keeps one test's Warning or CrcError out of the next test's exit-code checks.
  ArchiveReaderTest() { Errors().code = ExitCode::Success; }
  ~ArchiveReaderTest() override { Errors().code = ExitCode::Success; }
  void ExpectImpossibleFirstBlock(ArchiveFixture& fixture);
  // The hooks collect the messages read back through Errors() and Logged(), and they count pumps.
  ScriptedHooks hooks;
};

}  // namespace

TEST_F(ArchiveReaderTest, PlainArchiveWalk) {
  ArchiveFixture fixture;
  fixture.AddDirectory("dir");
  // AddFile returns the offset of the entry's header and End returns the offset of the end block;
  // both are compared with curBlockPos and nextBlockPos below.
  const uint64_t file = fixture.AddFile("dir/a.txt", "alpha");
  const uint64_t end = fixture.End();
  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  EXPECT_EQ(reader.sfxOffset, 0u);
  EXPECT_FALSE(reader.isSolid);
  EXPECT_FALSE(reader.hasComment);
  EXPECT_FALSE(reader.notFirstVolume);
  // After probing, the reader has been rewound to the first block behind the main header, which in
  // a writer-made archive starts at 20.
  EXPECT_EQ(reader.Tell(), 20);

  // The directory header comes first. It is at least as long as a bare block header of 7 bytes,
  // which is exactly what the end block reads below.
  EXPECT_GE(reader.ReadBlockHeader(), 7u);
  EXPECT_EQ(reader.currentBlockType, FileHeaderType);
  EXPECT_TRUE(reader.fileHeader.IsDirectory());
  reader.SkipToNextBlock();
  // ReadBlockHeader returns the number of header bytes it read, and for a file header this equals
  // headSize.
  const uint32_t size = reader.ReadBlockHeader();
  EXPECT_EQ(size, reader.fileHeader.headSize);
  EXPECT_EQ(reader.curBlockPos, file);
  // nextBlockPos is the header's place plus its head size plus its packed size, so after the last
  // entry it lands on the end block.
  EXPECT_EQ(reader.nextBlockPos, end);
  // The writer was given a forward slash; the stored name comes back with a backslash.
  EXPECT_STREQ(reader.fileHeader.fileName, "dir\\a.txt");
  // The header is read, its data is not.
  EXPECT_EQ(uint64_t(reader.Tell()), file + size);
  reader.SkipToNextBlock();
  EXPECT_EQ(reader.ReadBlockHeader(), 7u);
  EXPECT_EQ(reader.currentBlockType, EndArchiveType);
  reader.SkipToNextBlock();
  // Reading past the end block returns 0. An orderly end reports nothing and leaves the code at
  // Success.
  EXPECT_EQ(reader.ReadBlockHeader(), 0u);
  EXPECT_TRUE(hooks.Errors().empty());
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST_F(ArchiveReaderTest, ArchiveWithoutEndBlockEndsQuietly) {
  ArchiveFixture fixture;
  fixture.AddFile("a", "data");
  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  // The archive ends right after the last entry's data. This counts as an ordinary end, unlike
  // TruncatedArchive, where the cut falls inside an entry's data.
  ASSERT_NE(reader.ReadBlockHeader(), 0u);
  reader.SkipToNextBlock();
  EXPECT_EQ(reader.ReadBlockHeader(), 0u);
  EXPECT_TRUE(hooks.Errors().empty());
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST_F(ArchiveReaderTest, SignatureSearchWindow) {
  struct Case {
    const char* what;
    size_t stubSize;
    bool found;
  };
  // The window is measured from the file's start. With stubSize = SignatureSearchWindow -
  // MarkerSize, the marker's last byte is the window's last byte. One more byte of stub leaves the
  // marker cut by the window, so it is not found.
  const Case cases[] = {
      {.what = "marker right behind a small stub", .stubSize = 1000, .found = true},
      {.what = "marker ending at the window's last byte", .stubSize = SignatureSearchWindow - MarkerSize,
       .found = true},
      {.what = "marker cut by the window's end", .stubSize = SignatureSearchWindow - MarkerSize + 1,
       .found = false},
      {.what = "archive beyond the window", .stubSize = SignatureSearchWindow + 100, .found = false},
  };
  for (const Case& c : cases) {
    ArchiveFixture fixture;
    fixture.AddFile("a", "x");
    fixture.End();
    // The stub of 'M' bytes shifts the whole archive, so sfxOffset must equal the stub's size.
    fixture.Bytes().insert(fixture.Bytes().begin(), c.stubSize, uint8_t('M'));
    ArchiveReader reader;
    const std::string path = fixture.WriteFile();
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.ProbeArchive(false), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(reader.sfxOffset, c.stubSize) << c.what;
      // The first entry is still found behind the stub.
      EXPECT_EQ(reader.ReadBlockHeader() != 0 && reader.currentBlockType == FileHeaderType, true);
    }
  }
  EXPECT_TRUE(hooks.Errors().empty());
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

// These files fail the probe silently, with no message and no code change. OpenArchive, however,
// reports UnknownFormat for a non-archive and leaves the reader closed.
TEST_F(ArchiveReaderTest, NotAnArchive) {
  // Too short for a marker; no marker at all; a marker with no main header.
  const std::vector<std::vector<uint8_t>> files = {
      {'M', 'o', 'q'},
      std::vector<uint8_t>(5000, 'x'),
      std::vector<uint8_t>(ArchiveMarker, ArchiveMarker + MarkerSize),
  };
  for (const std::vector<uint8_t>& bytes : files) {
    ArchiveFixture fixture;
    fixture.Bytes() = bytes;
    ArchiveReader reader;
    // probe is false so that ProbeArchive can be called with enableBroken true; even the lenient
    // probe refuses these files.
    ASSERT_TRUE(OpenFixture(fixture, reader, false));
    EXPECT_FALSE(reader.ProbeArchive(true));
  }
  EXPECT_TRUE(hooks.Errors().empty());
  EXPECT_EQ(Errors().code, ExitCode::Success);

  ArchiveFixture fixture;
  fixture.Bytes().assign(100, 'x');
  ArchiveReader reader;
  // Unlike the bare ProbeArchive calls above, OpenArchive reports its own failure.
  EXPECT_FALSE(reader.OpenArchive(fixture.WriteFile().c_str()));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{UnknownFormat});
}

TEST_F(ArchiveReaderTest, MainHeaderCrcMismatch) {
  ArchiveFixture fixture;
  fixture.AddFile("a", "x");
  fixture.End();
  // The CRC is not fixed afterwards, so the header's CRC is the only thing wrong with it.
  fixture.Put8(fixture.MainHeaderOffset() + 7, 0x55);  // highPosAv, unused

  ArchiveReader strict;
  EXPECT_FALSE(strict.OpenArchive(fixture.WriteFile().c_str()));
  // The strict open reports the corrupt header and then gives up with UnknownFormat, while the
  // exit code stays Success.
  EXPECT_EQ(hooks.Errors(), (std::vector<std::string>{ArchiveHeaderCorrupt, UnknownFormat}));
  EXPECT_EQ(Errors().code, ExitCode::Success);

  hooks.log.clear();
  ArchiveReader lenient;
  // With enableBroken, the open succeeds and reports the corrupt header once, and the entry behind
  // it can be walked.
  ASSERT_TRUE(OpenFixture(fixture, lenient, true, true));
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{ArchiveHeaderCorrupt});
  EXPECT_NE(lenient.ReadBlockHeader(), 0u);
  EXPECT_STREQ(lenient.fileHeader.fileName, "a");
}

TEST_F(ArchiveReaderTest, UnsupportedEncryption) {
  struct Case {
    const char* what;
    uint16_t flags;
    std::vector<uint8_t> extra;
    bool opens;
    bool endBlock = true;
  };
  // The version byte decides the outcome. 36 opens; 37 is refused with a Warning code but no
  // message.
  const Case cases[] = {
      {.what = "encryption version 36", .flags = EncryptVersionFlag, .extra = {36}, .opens = true},
      {.what = "encryption version 37", .flags = EncryptVersionFlag, .extra = {37}, .opens = false},
      // No block behind the main header: no salt to read, no password asked.
      {.what = "encrypted headers", .flags = EncryptedHeadersFlag, .extra = {}, .opens = true,
       .endBlock = false},
  };
  for (const Case& c : cases) {
    // The code is reset for each case, because a refused case leaves Warning behind.
    Errors().code = ExitCode::Success;
    ArchiveFixture fixture;
    fixture.Bytes() = RawArchive(c.flags, c.extra);
    // The plain end block would be read as a cut salt.
    if (!c.endBlock) fixture.Bytes().resize(fixture.Bytes().size() - BlockHeaderSize);
    ArchiveReader reader;
    ASSERT_TRUE(OpenFixture(fixture, reader, false));
    // Each case's probe runs here with enableBroken true, because the open above skipped it.
    EXPECT_EQ(reader.ProbeArchive(true), c.opens) << c.what;
    EXPECT_EQ(Errors().code, c.opens ? ExitCode::Success : ExitCode::Warning) << c.what;
  }
  // No case produces a message; a refusal shows only in the exit code.
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(ArchiveReaderTest, TruncatedArchive) {
  ArchiveFixture fixture;
  fixture.AddFile("first", "complete");
  const uint64_t second = fixture.AddFile("second", std::string(100, 's'));
  fixture.End();
  // second is the offset of the second entry's header, and 40 is taken as that header's size, so
  // the file ends after 50 of the 100 's' bytes.
  fixture.Truncate(second + 40 + 50);  // half of the second entry's data

  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  ASSERT_NE(reader.ReadBlockHeader(), 0u);
  reader.SkipToNextBlock();
  ASSERT_NE(reader.ReadBlockHeader(), 0u);
  EXPECT_STREQ(reader.fileHeader.fileName, "second");
  reader.SkipToNextBlock();
  // The cut entry's header still reads. Skipping over its missing data finds no block, and unlike
  // a clean end this reports UnexpectedEnd with a Warning.
  EXPECT_EQ(reader.ReadBlockHeader(), 0u);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{UnexpectedEnd});
  EXPECT_EQ(Errors().code, ExitCode::Warning);
}

TEST_F(ArchiveReaderTest, EntryClaimingTwoToTheSixtyThreeBytes) {
  ArchiveFixture fixture;
  // More than 4 GiB is declared when the entry begins, but only 4 bytes are written; the size
  // fields are then overwritten below.
  ASSERT_TRUE(fixture.Writer().BeginFile(ArchiveFixture::Info("huge"), PackMethod{}, 5ull << 30));
  ASSERT_TRUE(fixture.Writer().WritePacked("tiny", 4));
  ASSERT_TRUE(fixture.Writer().EndFile(0));
  fixture.End();
  // The entry's header sits right behind the main header, at the 20 checked in PlainArchiveWalk.
  const uint64_t entry = 20;
  // A low half of 0 and a high half of 0x80000000 give a 64-bit pack size of 2^63. FixHeaderCrc
  // keeps this edit from reading as damage.
  fixture.Put32(entry + PackSizeOffset, 0);
  fixture.Put32(entry + HighPackSizeOffset, 0x80000000u);
  fixture.FixHeaderCrc(entry);

  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  ASSERT_NE(reader.ReadBlockHeader(), 0u);
  // The two halves are combined unchanged, and no error is raised, since the header itself is
  // intact.
  EXPECT_EQ(reader.fileHeader.fullPackSize, 1ull << 63);
  EXPECT_TRUE(hooks.Errors().empty());

  // Its data through the pipe: the size is cut to the pipe's signed count,
  // and reading ends with the file.
  DataPipe pipe;
  // Working back from nextBlockPos = place + head size + packed size gives the offset where the
  // entry's data begins.
  const uint64_t dataStart = reader.nextBlockPos - reader.fileHeader.fullPackSize;
  PipeEntry data;
  data.header = &reader.fileHeader;
  data.testMode = true;
  pipe.BeginEntry(reader, data);
  // 2^63 does not fit into int64_t, so the amount still to read is capped at INT64_MAX.
  EXPECT_EQ(pipe.Result().packedLeft, INT64_MAX);
  // Reading stops when the file runs out, so packedRead counts only the bytes from the data start
  // to the file's end.
  pipe.CopyStored(reader.fileHeader.fullUnpSize);
  EXPECT_EQ(uint64_t(pipe.Result().packedRead), fixture.Size() - dataStart);

  reader.SkipToNextBlock();
  // nextBlockPos lies far beyond the file, so the next read finds nothing and reports
  // UnexpectedEnd.
  EXPECT_EQ(reader.ReadBlockHeader(), 0u);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{UnexpectedEnd});
  EXPECT_EQ(Errors().code, ExitCode::Warning);
}

// The first block after the main header is impossible: the walk ends there
// with a CRC error and no entry name.
void ArchiveReaderTest::ExpectImpossibleFirstBlock(ArchiveFixture& fixture) {
  // The probe's look-ahead may already meet the damage. The code and the log are cleared
  // afterwards so that only the walk's own reaction is checked.
  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  Errors().code = ExitCode::Success;
  hooks.log.clear();
  EXPECT_EQ(reader.ReadBlockHeader(), 0u);
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{HeaderCorrupt("???")});
  EXPECT_EQ(Errors().code, ExitCode::CrcError);
}

TEST_F(ArchiveReaderTest, HeaderSizeBelowSeven) {
  ArchiveFixture fixture;
  const uint64_t entry = fixture.AddFile("a", "x");
  fixture.End();
  // The head-size field is at entry + 5, the same place NextBlockPositionThatWraps reads it from.
  // 6 is one below the 7 bytes of a bare block header.
  fixture.Put16(entry + 5, 6);
  ExpectImpossibleFirstBlock(fixture);
}

// Packed sizes whose sum with the header's place and size passes 2^64: the
// next block's position wraps, back to this block or to anywhere after it
// (where each such entry would read to the end of the file again).
TEST_F(ArchiveReaderTest, NextBlockPositionThatWraps) {
  // past = 0 makes the next position wrap exactly back to this header's place; 1 and 7 land just
  // after it.
  for (const uint64_t past : {0, 1, 7}) {
    SCOPED_TRACE(past);
    ArchiveFixture fixture;
    ASSERT_TRUE(fixture.Writer().BeginFile(ArchiveFixture::Info("wrap"), PackMethod{}, 5ull << 30));
    ASSERT_TRUE(fixture.Writer().EndFile(0));
    fixture.End();
    const uint64_t entry = 20;
    const uint16_t headSize = uint16_t(fixture.Bytes()[entry + 5] | fixture.Bytes()[entry + 6] << 8);
    // The arithmetic is unsigned, so entry + headSize + wrap equals entry + past modulo 2^64. For
    // example, with headSize 40 and past 7, wrap is 2^64 - 33, and 20 + 40 + wrap gives 27.
    const uint64_t wrap = 0 - uint64_t(headSize) + past;
    fixture.Put32(entry + PackSizeOffset, uint32_t(wrap));
    fixture.Put32(entry + HighPackSizeOffset, uint32_t(wrap >> 32));
    fixture.FixHeaderCrc(entry);
    // Every wrapped position is refused as an impossible block instead of being followed.
    ExpectImpossibleFirstBlock(fixture);
  }
}

TEST_F(ArchiveReaderTest, WrongFileHeaderCrcStillUsesTheEntry) {
  ArchiveFixture fixture;
  const uint64_t entry = fixture.AddFile("setup.exe", "MZ");
  fixture.End();
  // The attribute byte is changed without FixHeaderCrc, so only the CRC is wrong.
  fixture.Put8(entry + FileAttrOffset, 0x21);
  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  // The look-ahead of the probe met the header already; count from here.
  hooks.log.clear();
  Errors().code = ExitCode::Success;
  // The probe's pass leaves brokenHeader set; clearing it shows that this read sets it again.
  reader.brokenHeader = false;
  EXPECT_NE(reader.ReadBlockHeader(), 0u);
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_STREQ(reader.fileHeader.fileName, "setup.exe");
  EXPECT_EQ(reader.fileHeader.fileAttr, 0x21u);
  // The rest of the header is taken as written, here the two data bytes.
  EXPECT_EQ(reader.fileHeader.fullPackSize, 2u);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{HeaderCorrupt("setup.exe")});
  // A CRC error on a header whose name could be read costs only a Warning, unlike the CrcError of
  // an impossible block.
  EXPECT_EQ(Errors().code, ExitCode::Warning);
  // A warning does not override a harder code met before.
  Errors().code = ExitCode::CrcError;
  // The same header is read again while a harder code is already in place.
  reader.Seek(int64_t(entry), SeekOrigin::Begin);
  reader.ReadBlockHeader();
  EXPECT_EQ(Errors().code, ExitCode::CrcError);
}

TEST_F(ArchiveReaderTest, WrongCommentCrcMarksTheName) {
  ArchiveFixture fixture;
  const uint64_t comment = fixture.AddComment("script");
  fixture.End();
  fixture.Put8(comment + FileAttrOffset + 3, 0x40);
  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  // The probe's look-ahead did not recognise the damaged name as a comment.
  EXPECT_FALSE(reader.hasComment);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{HeaderCorrupt("CMT- ???")});
  EXPECT_EQ(Errors().code, ExitCode::Warning);
  // The search by name fails because the stored name no longer matches.
  EXPECT_EQ(reader.FindSubBlockByName("CMT"), 0u);
}

TEST_F(ArchiveReaderTest, LookAheadSettlesCommentAndVolumeFacts) {
  struct Case {
    uint16_t mainFlags;
    bool comment;
    uint8_t unpVer;
    bool notFirst;
  };
  const Case cases[] = {
      {.mainFlags = 0, .comment = false, .unpVer = 29, .notFirst = false},
      {.mainFlags = 0, .comment = true, .unpVer = 29, .notFirst = false},
      {.mainFlags = VolumeFlag | FirstVolumeFlag, .comment = false, .unpVer = 29, .notFirst = false},
      {.mainFlags = VolumeFlag, .comment = false, .unpVer = 29, .notFirst = true},
      // old volumes carry no first-volume flag
      {.mainFlags = VolumeFlag, .comment = false, .unpVer = 20, .notFirst = false},
      // a sub-block of a later volume decides
      {.mainFlags = VolumeFlag, .comment = true, .unpVer = 20, .notFirst = true},
  };
  for (const Case& c : cases) {
    ArchiveFixture fixture;
    if (c.comment) fixture.AddComment("x");
    const uint64_t entry = fixture.AddFile("a", "1");
    fixture.End();
    // The main flags are at offset 3 of the main header, and the CRC is recomputed so that only
    // the flags differ.
    fixture.Put16(fixture.MainHeaderOffset() + 3, c.mainFlags);
    fixture.FixHeaderCrc(fixture.MainHeaderOffset());
    // The cases' unpVer goes to entry + 24. With 29, the first-volume flag alone decides. With 20,
    // a volume lacking that flag counts as first unless a comment sub-block is present.
    fixture.Put8(entry + 24, c.unpVer);
    fixture.FixHeaderCrc(entry);
    ArchiveReader reader;
    ASSERT_TRUE(OpenFixture(fixture, reader));
    EXPECT_EQ(reader.hasComment, c.comment);
    EXPECT_EQ(reader.isVolume, (c.mainFlags & VolumeFlag) != 0);
    EXPECT_EQ(reader.notFirstVolume, c.notFirst) << c.mainFlags << " " << int(c.unpVer);
    // Back at the first block after the main header.
    EXPECT_EQ(reader.Tell(), 20);
    EXPECT_NE(reader.ReadBlockHeader(), 0u);
    // The look-ahead leaves the walk undisturbed, since the first read still starts at 20.
    EXPECT_EQ(reader.curBlockPos, 20u);
  }
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(ArchiveReaderTest, FindingBlocks) {
  ArchiveFixture fixture;
  fixture.AddFile("a", "1");
  fixture.AddSubBlock("ACL", "acl");
  const uint64_t stream = fixture.AddSubBlock("STM", "stream");
  const uint64_t end = fixture.End();
  // A file header behind the end block, never reached: the end stops searches.
  ArchiveFixture after;
  after.AddFile("after", "!");
  // The other fixture's bytes from 20 on are its blocks without marker and main header, appended
  // behind the end block.
  fixture.Bytes().insert(fixture.Bytes().end(), after.Bytes().begin() + 20, after.Bytes().end());

  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  EXPECT_NE(reader.FindSubBlockByName("STM"), 0u);
  // A successful search leaves the reader on the block it found.
  EXPECT_EQ(reader.curBlockPos, stream);
  reader.SkipToNextBlock();
  // Searching onwards for a file header stops at the end block with 0, even though a file header
  // follows it.
  EXPECT_EQ(reader.FindBlockOfType(FileHeaderType), 0u);
  EXPECT_EQ(reader.curBlockPos, end);
  EXPECT_EQ(reader.currentBlockType, EndArchiveType);

  reader.Seek(20, SeekOrigin::Begin);
  EXPECT_EQ(reader.FindSubBlockByName("stm"), 0u);  // names compare exactly
  reader.Seek(20, SeekOrigin::Begin);
  // The result is the 7 header bytes of the end block.
  EXPECT_EQ(reader.FindBlockOfType(EndArchiveType), 7u);
  EXPECT_EQ(reader.curBlockPos, end);
}

namespace {
// 20 ms pass at every reading: each check is far enough from the last to
// pump.
uint32_t fakeTicks = 0;
// The fake clock advances 20 ms and returns its new value at each reading, so time moves only when
// the code asks for it.
uint32_t SteppingTicks() {
  return fakeTicks += 20;
}
}  // namespace

TEST_F(ArchiveReaderTest, LongSearchesCheckForUserBreak) {
  ArchiveFixture fixture;
  for (int i = 0; i < 300; i++) fixture.AddSubBlock("RR", "");
  fixture.End();
  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  // The previous source is kept and restored at the end, together with the break clock, so later
  // tests run on real ticks.
  const TickSource previous = SetTickSource(SteppingTicks);
  ResetUserBreakClock();
  // The clock is set between the calls; each reading adds its 20 ms step to the value set here.
  fakeTicks = 1000;
  CheckUserBreak();  // starts the clock
  fakeTicks = 2000;
  EXPECT_NE(reader.FindBlockOfType(EndArchiveType), 0u);
  // 301 blocks read: checked after the 128th and the 256th.
  EXPECT_EQ(hooks.pumps, 2);
  SetTickSource(previous);
  ResetUserBreakClock();
}

// After Close and Open, Restore leaves the reader where it is, because the saved position belonged
// to the earlier opening.
TEST_F(ArchiveReaderTest, SavedPositionIgnoresAReopenedFile) {
  ArchiveFixture fixture;
  fixture.AddFile("a", "1");
  fixture.End();
  const std::string path = fixture.WriteFile();
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  reader.Seek(5, SeekOrigin::Begin);
  SavedPosition saved;
  saved.Save(reader);
  reader.Seek(12, SeekOrigin::Begin);
  saved.Restore();
  EXPECT_EQ(reader.Tell(), 5);

  reader.Seek(12, SeekOrigin::Begin);
  reader.Close();
  ASSERT_TRUE(reader.Open(path.c_str()));
  saved.Restore();
  EXPECT_EQ(reader.Tell(), 0);
}

// Reopening a non-archive as a volume ends the process with exit code 2, so it runs in a
// death-test child process.
TEST_F(ArchiveReaderTest, VolumeThatIsNoArchiveEndsTheProgram) {
  ArchiveFixture fixture;
  fixture.Bytes().assign(64, 'v');
  const std::string path = fixture.WriteFile();
  EXPECT_EXIT(
      {
        ArchiveReader reader;
        reader.Open(path.c_str());
        reader.ReopenAsVolume();
      },
      testing::ExitedWithCode(2), "");
}

TEST_F(ArchiveReaderTest, OldCommentAndUnknownBlocksAreSteppedOver) {
  // Main header with an old-style comment block inside it; the reader looks
  // at 13 bytes of each, and the CRC of the main header covers those.
  HeaderBuilder comment(OldCommentType, 0);
  comment.PutBytes("\0\0\0\0\0\0", 6);
  comment.PutBytes("old comment text", 16);
  comment.Finish();
  HeaderBuilder main(ArchiveHeaderType, OldCommentFlag);
  main.Put16(0);
  main.Put32(0);
  main.PutBytes(comment.Bytes().data(), comment.Size());
  main.Finish(MainHeaderSize);
  // An unknown block type with LongBlockFlag carries an addSize. The reader steps over the header
  // plus those 5 bytes, the 0xEE filler inserted below.
  HeaderBuilder unknown(0x77, LongBlockFlag);
  unknown.Put32(5);  // addSize
  unknown.Finish();
  HeaderBuilder authenticity(OldAuthenticityType, 0);
  authenticity.Finish();

  ArchiveFixture tail;
  tail.AddFile("f", "data");
  tail.End();
  ArchiveFixture fixture;
  std::vector<uint8_t>& bytes = fixture.Bytes();
  bytes.assign(ArchiveMarker, ArchiveMarker + MarkerSize);
  bytes.insert(bytes.end(), main.Bytes().begin(), main.Bytes().end());
  // This is the first block behind the main header, where the probe leaves the reader.
  const uint64_t unknownAt = bytes.size();
  bytes.insert(bytes.end(), unknown.Bytes().begin(), unknown.Bytes().end());
  bytes.insert(bytes.end(), 5, 0xEE);
  bytes.insert(bytes.end(), authenticity.Bytes().begin(), authenticity.Bytes().end());
  bytes.insert(bytes.end(), tail.Bytes().begin() + 20, tail.Bytes().end());

  ArchiveReader reader;
  ASSERT_TRUE(OpenFixture(fixture, reader));
  EXPECT_TRUE(reader.hasComment);
  EXPECT_EQ(uint64_t(reader.Tell()), unknownAt);
  // 11 bytes: the 7-byte base header plus the 4-byte addSize.
  EXPECT_EQ(reader.ReadBlockHeader(), 11u);
  // The next position is the header plus its addSize data: unknownAt + 11 + 5.
  EXPECT_EQ(reader.nextBlockPos, unknownAt + 11 + 5);
  reader.SkipToNextBlock();
  EXPECT_EQ(reader.ReadBlockHeader(), 7u);
  EXPECT_EQ(reader.currentBlockType, OldAuthenticityType);
  reader.SkipToNextBlock();
  EXPECT_NE(reader.ReadBlockHeader(), 0u);
  EXPECT_STREQ(reader.fileHeader.fileName, "f");

  // The embedded comment block: 13 bytes read, its whole size stepped over.
  reader.Seek(OldCommentOffset, SeekOrigin::Begin);
  // Seeking into the main header reads the embedded block as a block of its own. Only
  // OldCommentReadSize bytes are read, while nextBlockPos covers the whole comment.
  EXPECT_EQ(reader.ReadBlockHeader(), OldCommentReadSize);
  EXPECT_EQ(reader.currentBlockType, OldCommentType);
  EXPECT_EQ(reader.nextBlockPos, OldCommentOffset + comment.Size());
  EXPECT_TRUE(hooks.Errors().empty());
}
