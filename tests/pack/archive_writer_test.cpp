// The writer's archives read back through the real reader.
#include "pack/archive_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "pack/name_encoder.h"
#include "support/crc32.h"
#include "testlib/archive_fixture.h"

namespace {

// What a test wants to know of each block read back.
struct Block {
  uint8_t type = 0;
  uint16_t flags = 0;
  std::string name;
  std::u16string nameW;
  uint64_t packSize = 0;
  uint64_t unpSize = 0;
  uint32_t fileCrc = 0;
  uint8_t method = 0;
  uint8_t unpVer = 0;
  uint32_t attr = 0;
  ArchiveTime mtime, ctime, atime;
  // Filled only for entries under 1000 packed bytes; a larger entry keeps it empty.
  std::string data;
};

// When probed is false, opening or probing failed and every other field stays at its default.
struct ReadBack {
  bool probed = false;
  uint32_t sfxOffset = 0;
  bool solid = false;
  bool hasComment = false;
  std::vector<Block> blocks;
};

// Saves the fixture to a file and probes it, then walks headers until ReadBlockHeader returns 0,
// recording each block and checking every file and sub-block header's stored CRC against the one
// the reader computed.
ReadBack ReadArchive(ArchiveFixture& fixture) {
  ReadBack result;
  const std::string path = fixture.WriteFile();
  ArchiveReader reader;
  if (!reader.Open(path.c_str())) return result;
  result.probed = reader.ProbeArchive(false);
  if (!result.probed) return result;
  result.sfxOffset = reader.sfxOffset;
  result.solid = reader.isSolid;
  result.hasComment = reader.hasComment;
  while (reader.ReadBlockHeader() != 0) {
    Block block;
    block.type = uint8_t(reader.currentBlockType);
    block.flags = reader.blockHeader.flags;
    // The comment block is a sub-block, so it is read through the same EntryHeader fields as
    // files, from subHeader instead of fileHeader.
    if (block.type == FileHeaderType || block.type == SubBlockType) {
      const EntryHeader& h = block.type == FileHeaderType ? reader.fileHeader : reader.subHeader;
      EXPECT_EQ(reader.lastHeaderCrc, h.headCrc) << h.fileName;
      block.name = h.fileName;
      block.nameW = h.fileNameW;
      block.packSize = h.fullPackSize;
      block.unpSize = h.fullUnpSize;
      block.fileCrc = h.fileCrc;
      block.method = h.method;
      block.unpVer = h.unpVer;
      block.attr = h.fileAttr;
      block.mtime = h.mtime;
      block.ctime = h.ctime;
      block.atime = h.atime;
      // The size limit keeps the read to the small entries these tests write; whatever is not read
      // is passed over by SkipToNextBlock.
      if (h.fullPackSize < 1000) {
        block.data.resize(size_t(h.fullPackSize));
        if (!block.data.empty()) {
          EXPECT_EQ(reader.Read(block.data.data(), uint32_t(block.data.size())),
                    int32_t(block.data.size()));
        }
      }
    }
    result.blocks.push_back(block);
    reader.SkipToNextBlock();
  }
  return result;
}

// Sets the fields one by one; rest is the part below a second in 100 ns units, so 9999999 is the
// largest it takes.
ArchiveTime Time(int32_t year, uint32_t month, int32_t day, int32_t hour, int32_t minute,
                 uint32_t second, int32_t rest) {
  ArchiveTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.rest = rest;
  return t;
}

// Field by field, so a failure names the field that differs instead of the whole time.
void ExpectSameTime(const ArchiveTime& a, const ArchiveTime& b) {
  EXPECT_EQ(a.year, b.year);
  EXPECT_EQ(a.month, b.month);
  EXPECT_EQ(a.day, b.day);
  EXPECT_EQ(a.hour, b.hour);
  EXPECT_EQ(a.minute, b.minute);
  EXPECT_EQ(a.second, b.second);
  EXPECT_EQ(a.rest, b.rest);
}

}  // namespace

// Marker 7 bytes, archive header 13 (its head size at offset 5 reads 13), end block 7; the end
// block starts at 20 = 7 + 13, with its type at offset 2.
TEST(ArchiveWriter, EmptyArchiveLayout) {
  ArchiveFixture fixture;
  fixture.End();
  const std::vector<uint8_t>& bytes = fixture.Bytes();
  ASSERT_EQ(bytes.size(), 7u + 13u + 7u);
  EXPECT_EQ(memcmp(bytes.data(), ArchiveMarker, 7), 0);
  EXPECT_EQ(bytes[7 + 2], ArchiveHeaderType);
  EXPECT_EQ(bytes[7 + 5], 13);
  EXPECT_EQ(bytes[20 + 2], EndArchiveType);
  // Probing consumes the archive header, so the walk sees only the end block.
  ReadBack back = ReadArchive(fixture);
  ASSERT_TRUE(back.probed);
  EXPECT_EQ(back.sfxOffset, 0u);
  EXPECT_FALSE(back.solid);
  ASSERT_EQ(back.blocks.size(), 1u);
  EXPECT_EQ(back.blocks[0].type, EndArchiveType);
}

// Five blocks: the comment first as a CMT sub-block, then the folder, the two files and the end
// block.
TEST(ArchiveWriter, FilesFoldersAndCommentRoundTrip) {
  ArchiveFixture fixture;
  fixture.AddComment(";installer script");
  fixture.AddDirectory("docs");
  fixture.AddFile("docs/readme.txt", "hello, world");
  fixture.AddFile("empty.bin", "");
  fixture.End();

  ReadBack back = ReadArchive(fixture);
  ASSERT_TRUE(back.probed);
  EXPECT_TRUE(back.hasComment);
  ASSERT_EQ(back.blocks.size(), 5u);

  const Block& comment = back.blocks[0];
  EXPECT_EQ(comment.type, SubBlockType);
  EXPECT_EQ(comment.name, "CMT");
  EXPECT_EQ(comment.data, ";installer script");
  // 17 is the length of the comment text.
  EXPECT_EQ(comment.fileCrc, Crc32Of(";installer script", 17));

  const Block& folder = back.blocks[1];
  EXPECT_EQ(folder.type, FileHeaderType);
  EXPECT_EQ(folder.flags & DirectoryMask, DirectoryMask);
  EXPECT_EQ(folder.name, "docs");
  EXPECT_EQ(folder.attr & DirectoryAttribute, DirectoryAttribute);
  EXPECT_EQ(folder.packSize, 0u);

  const Block& file = back.blocks[2];
  EXPECT_EQ(file.flags & DirectoryMask, 0);
  // The '/' given to AddFile is stored as '\'.
  EXPECT_EQ(file.name, "docs\\readme.txt");
  EXPECT_EQ(file.data, "hello, world");
  EXPECT_EQ(file.packSize, 12u);
  EXPECT_EQ(file.unpSize, 12u);
  EXPECT_EQ(file.fileCrc, Crc32Of("hello, world", 12));
  EXPECT_EQ(file.method, StoredMethod);
  EXPECT_EQ(file.unpVer, 29);
  EXPECT_EQ(file.attr, ArchiveAttribute);

  EXPECT_EQ(back.blocks[3].name, "empty.bin");
  EXPECT_EQ(back.blocks[3].packSize, 0u);
  // A file with no bytes has CRC 0, and nothing is packed.
  EXPECT_EQ(back.blocks[3].fileCrc, 0u);
  EXPECT_EQ(back.blocks[4].type, EndArchiveType);
}

// Each case is written as one stored file and read back; {} stands for a time that is absent, and
// absence must come back too.
TEST(ArchiveWriter, TimesToHundredNanoseconds) {
  struct Case {
    ArchiveTime mtime, ctime, atime;
  };
  const Case cases[] = {
      // Odd seconds need the extra-second bit; rests of every stored length.
      {Time(2021, 12, 31, 23, 59, 59, 9999999), Time(1999, 1, 1, 0, 0, 1, 1),
       Time(2000, 2, 29, 12, 30, 30, 0)},
      {Time(2010, 6, 15, 8, 0, 2, 0x120000), Time(2010, 6, 15, 8, 0, 3, 0x123400), {}},
      {Time(1980, 1, 1, 0, 0, 0, 0), {}, Time(2107, 12, 31, 23, 59, 58, 5)},
  };
  for (const Case& c : cases) {
    ArchiveFixture fixture;
    EntryInfo info = ArchiveFixture::Info("t.txt");
    info.mtime = c.mtime;
    info.ctime = c.ctime;
    info.atime = c.atime;
    ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "x", 1));
    fixture.End();
    ReadBack back = ReadArchive(fixture);
    // The file and the end block.
    ASSERT_EQ(back.blocks.size(), 2u);
    ExpectSameTime(back.blocks[0].mtime, c.mtime);
    ExpectSameTime(back.blocks[0].ctime, c.ctime);
    ExpectSameTime(back.blocks[0].atime, c.atime);
  }
}

TEST(ArchiveWriter, WithoutExtendedTimeOnlyTheDosTime) {
  MemorySink sink;
  ArchiveWriter writer(sink);
  ArchiveSettings settings;
  settings.extendedTime = false;
  ASSERT_TRUE(writer.Begin(settings));
  EntryInfo info = ArchiveFixture::Info("a");
  // An odd second and a nonzero rest would call for an extended time record; with extendedTime off
  // none is written.
  info.mtime.second = 9;
  info.mtime.rest = 77;
  ASSERT_TRUE(writer.AddStoredFile(info, "", 0));
  // The first entry header starts at 20, after the 7-byte marker and the 13-byte archive header.
  const uint8_t* header = sink.bytes.data() + 20;
  // The flags are little-endian at offsets 3 and 4, so the flag's high byte is tested in byte 4.
  EXPECT_EQ(header[4] & (ExtendedTimeFlag >> 8), 0);
  // Head size at offsets 5 and 6: the 32-byte fixed part plus the one-byte name "a", with no time
  // record.
  EXPECT_EQ(header[5] | header[6] << 8, 32 + 1);  // fixed part and the name only
}

TEST(ArchiveWriter, LargeSizesUseSixtyFourBitFields) {
  struct Case {
    uint64_t unpackedSize;
    uint8_t method;
    bool large;
  };
  const Case cases[] = {
      {0xFFFFFFFEull, StoredMethod, false},
      // All ones in 32 bits would read back as "size unknown".
      {0xFFFFFFFFull, StoredMethod, true},
      {5ull << 30, StoredMethod, true},
      {0xF0000000ull, '3', true},
  };
  for (const Case& c : cases) {
    ArchiveFixture fixture;
    PackMethod packing;
    packing.method = c.method;
    // The size given here is the declared unpacked size; the packed size comes from the 3 bytes
    // written, as the checks below show.
    ASSERT_TRUE(fixture.Writer().BeginFile(ArchiveFixture::Info("big"), packing, c.unpackedSize));
    ASSERT_TRUE(fixture.Writer().WritePacked("abc", 3));
    ASSERT_TRUE(fixture.Writer().EndFile(0x11223344));
    fixture.End();
    ReadBack back = ReadArchive(fixture);
    ASSERT_EQ(back.blocks.size(), 2u);
    EXPECT_EQ((back.blocks[0].flags & LargeSizeFlag) != 0, c.large) << c.unpackedSize;
    EXPECT_EQ(back.blocks[0].unpSize, c.unpackedSize);
    EXPECT_EQ(back.blocks[0].packSize, 3u);
    EXPECT_EQ(back.blocks[0].fileCrc, 0x11223344u);
    EXPECT_EQ(back.blocks[0].data, "abc");
  }
}

TEST(ArchiveWriter, PackedEntriesCarryMethodVersionAndSolidFlag) {
  // The second argument asks for a solid archive, which the reader reports through isSolid.
  ArchiveFixture fixture("", true);
  PackMethod packing;
  packing.method = '3';
  packing.unpVer = 29;
  ASSERT_TRUE(fixture.Writer().BeginFile(ArchiveFixture::Info("one"), packing, 100));
  ASSERT_TRUE(fixture.Writer().WritePacked("packed", 6));
  ASSERT_TRUE(fixture.Writer().EndFile(0xAABBCCDD));
  // Only the second entry is marked solid; it writes no data, so its packed size is 0.
  packing.solid = true;
  ASSERT_TRUE(fixture.Writer().BeginFile(ArchiveFixture::Info("two"), packing, 50));
  ASSERT_TRUE(fixture.Writer().EndFile(0));
  fixture.End();
  ReadBack back = ReadArchive(fixture);
  EXPECT_TRUE(back.solid);
  ASSERT_EQ(back.blocks.size(), 3u);
  EXPECT_EQ(back.blocks[0].method, '3');
  EXPECT_EQ(back.blocks[0].flags & SolidEntryFlag, 0);
  EXPECT_EQ(back.blocks[0].unpSize, 100u);
  EXPECT_EQ(back.blocks[1].flags & SolidEntryFlag, SolidEntryFlag);
  EXPECT_EQ(back.blocks[1].packSize, 0u);
}

TEST(ArchiveWriter, UnicodeNamesInBothForms) {
  const std::u16string wide = u"d\u00E9j\u00E0/\u0416\u0443\u043A-\U0001F600.txt";
  for (NameForm form : {NameForm::Utf8, NameForm::Encoded}) {
    ArchiveFixture fixture;
    EntryInfo info = ArchiveFixture::Info("d?j?\\?\?\?-?\?.txt");
    info.nameW = wide;
    info.nameForm = form;
    ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "u", 1));
    fixture.End();
    ReadBack back = ReadArchive(fixture);
    ASSERT_EQ(back.blocks.size(), 2u);
    EXPECT_EQ(back.blocks[0].flags & UnicodeNameFlag, UnicodeNameFlag);
    // Both forms read back the same wide name, with '/' stored as '\'; the narrow name is checked
    // only for the Encoded form.
    EXPECT_EQ(back.blocks[0].nameW, u"d\u00E9j\u00E0\\\u0416\u0443\u043A-\U0001F600.txt")
        << int(form);
    if (form == NameForm::Encoded) {
      EXPECT_EQ(back.blocks[0].name, "d?j?\\?\?\?-?\?.txt");
    }
  }
}

TEST(ArchiveWriter, EncodedNameUsesRunsAndTheSharedHighByte) {
  std::vector<uint8_t> out;
  EncodeUnicodeName("ab??cd", u"ab\u0416\u0417cd", out);
  // High byte 0x04; one flag byte for: run of 2, two characters with the
  // high byte, run of 2.
  const std::vector<uint8_t> expected = {0x04, 0xD7, 0x00, 0x16, 0x17, 0x00};
  EXPECT_EQ(out, expected);
}

// The stub is written ahead of the marker, so the archive begins at byte 4000 for both the writer
// and the reader.
TEST(ArchiveWriter, StubBeforeTheArchive) {
  const std::string stub(4000, 'S');
  ArchiveFixture fixture(stub);
  fixture.AddFile("setup.exe", "MZ");
  fixture.End();
  EXPECT_EQ(fixture.Writer().ArchiveStart(), 4000u);
  ReadBack back = ReadArchive(fixture);
  ASSERT_TRUE(back.probed);
  EXPECT_EQ(back.sfxOffset, 4000u);
  ASSERT_EQ(back.blocks.size(), 2u);
  EXPECT_EQ(back.blocks[0].data, "MZ");
}

// Each call is made out of order or with input the reader could not take, and must fail without
// ending the writer's use: after these, Begin still succeeds.
TEST(ArchiveWriter, RefusesWhatCannotBeReadBack) {
  MemorySink sink;
  ArchiveWriter writer(sink);
  // A stub with the marker inside would hide the archive behind it.
  std::string stub = "code";
  stub.append(reinterpret_cast<const char*>(ArchiveMarker), 7);
  EXPECT_FALSE(writer.WriteStub(stub.data(), stub.size()));
  // A stub beyond the search window.
  const std::vector<uint8_t> huge(SignatureSearchWindow, 0);
  EXPECT_FALSE(writer.WriteStub(huge.data(), huge.size()));
  // Entries are refused before Begin.
  EXPECT_FALSE(writer.AddStoredFile(ArchiveFixture::Info("early"), "", 0));

  ASSERT_TRUE(writer.Begin(ArchiveSettings{}));
  // Once Begin has run, a stub can no longer go in front.
  EXPECT_FALSE(writer.WriteStub("x", 1));
  EXPECT_FALSE(writer.AddStoredFile(ArchiveFixture::Info(""), "", 0));
  // An empty name and a 1024-byte name are refused, while 1023 bytes are accepted.
  EXPECT_FALSE(writer.AddStoredFile(ArchiveFixture::Info(std::string(1024, 'n')), "", 0));
  EXPECT_TRUE(writer.AddStoredFile(ArchiveFixture::Info(std::string(1023, 'n')), "", 0));
  EntryInfo longWide = ArchiveFixture::Info("w");
  longWide.nameForm = NameForm::Utf8;
  longWide.nameW = std::u16string(1023, u'w');
  EXPECT_FALSE(writer.AddStoredFile(longWide, "", 0));
  // No file is open, so packed data and EndFile are refused; End succeeds once and the second call
  // fails.
  EXPECT_FALSE(writer.WritePacked("x", 1));
  EXPECT_FALSE(writer.EndFile(0));
  EXPECT_TRUE(writer.End());
  EXPECT_FALSE(writer.End());
}

TEST(ArchiveWriter, IntoAFile) {
  TempDir folder;
  const std::string path = folder.Path("out.moq");
  FileHandle file;
  ASSERT_TRUE(file.Create(path.c_str()));
  // FileSink writes through the FileHandle, which must be closed before the reader opens the path.
  FileSink sink(file);
  ArchiveWriter writer(sink);
  ASSERT_TRUE(writer.WriteStub("STUB", 4));
  ASSERT_TRUE(writer.Begin(ArchiveSettings{}));
  ASSERT_TRUE(writer.AddStoredFile(ArchiveFixture::Info("a.txt"), "abc", 3));
  ASSERT_TRUE(writer.End());
  ASSERT_TRUE(file.Close());

  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenArchive(path.c_str()));
  EXPECT_EQ(reader.sfxOffset, 4u);
  // OpenArchive has already read past the archive header, so the first header read is the file's.
  ASSERT_NE(reader.ReadBlockHeader(), 0u);
  EXPECT_STREQ(reader.fileHeader.fileName, "a.txt");
  EXPECT_EQ(reader.fileHeader.fileCrc, Crc32Of("abc", 3));
  EXPECT_EQ(reader.lastHeaderCrc, reader.fileHeader.headCrc);
}
