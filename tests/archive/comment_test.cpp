// The comment read from archives made by the writer: stored, packed and
// UTF-16 comments, and comment blocks damaged field by field.
#include "archive/comment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "format/block_layout.h"
#include "pack/lz_encoder.h"
#include "report/errors.h"
#include "support/charset.h"
#include "support/crc32.h"
#include "testlib/archive_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

std::string Text(const ByteArray& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.items), size_t(bytes.count));
}

class CommentTest : public testing::Test {
protected:
  CommentTest() { Errors().code = ExitCode::Success; }
  ~CommentTest() override { Errors().code = ExitCode::Success; }

  // Opens the fixture (ended here) and reads its comment.
  bool Read(ArchiveFixture& fixture, std::string& text) {
    fixture.AddFile("a.txt", "alpha");
    fixture.End();
    const std::string path = fixture.WriteFile();
    ArchiveReader reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    EXPECT_TRUE(reader.ProbeArchive(false));
    const int64_t before = reader.Tell();
    ByteArray bytes;
    const bool found = ReadComment(reader, bytes);
    EXPECT_EQ(reader.Tell(), before);
    text = Text(bytes);
    return found;
  }

  ScriptedHooks hooks;
};

}  // namespace

TEST_F(CommentTest, StoredAndMissingComments) {
  std::string text;
  ArchiveFixture none;
  EXPECT_FALSE(Read(none, text));
  EXPECT_EQ(text, "");

  ArchiveFixture stored;
  stored.AddComment("Title=Demo");
  EXPECT_TRUE(Read(stored, text));
  EXPECT_EQ(text, "Title=Demo");

  // Behind an installer stub, with other sub-blocks before the comment.
  ArchiveFixture behindStub(std::string(3000, 'S'));
  behindStub.AddSubBlock("ACL", "acl");
  behindStub.AddComment("Silent=1\r\n");
  EXPECT_TRUE(Read(behindStub, text));
  EXPECT_EQ(text, "Silent=1\r\n");

  // An empty comment block is no comment.
  ArchiveFixture empty;
  empty.AddComment("");
  EXPECT_FALSE(Read(empty, text));
  EXPECT_EQ(Errors().code, ExitCode::Success);
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(CommentTest, PackedCommentRoundTrip) {
  std::string script;
  // Appended piece by piece: GCC 12 at -O3 takes `"..." + std::to_string(n)`
  // for an overlapping copy (-Wrestrict).
  for (int i = 0; i < 200; ++i) {
    script += "Shortcut=D,app";
    script += std::to_string(i % 7);
    script += ".exe,,Application\r\n";
  }
  VectorSink packed;
  LzEncoder encoder;
  ASSERT_TRUE(encoder.EncodeEntry(reinterpret_cast<const uint8_t*>(script.data()), script.size(), false, packed));
  ASSERT_LT(packed.bytes.size(), script.size());
  ArchiveFixture fixture;
  PackMethod packing;
  packing.method = '3';
  ASSERT_TRUE(fixture.Writer().AddPackedSubBlock("CMT", packed.bytes.data(), packed.bytes.size(), packing,
                                                 uint32_t(script.size()), Crc32Of(script.data(), uint32_t(script.size())),
                                                 0));
  std::string text;
  EXPECT_TRUE(Read(fixture, text));
  EXPECT_EQ(text, script);
}

TEST_F(CommentTest, UnicodeCommentsBecomeNarrow) {
  // "Text=" and U+00E9, then a stray odd byte that is ignored.
  const std::string bytes = std::string("T\0e\0x\0t\0=\0\xE9\0", 12) + "!";
  ArchiveFixture fixture;
  ASSERT_TRUE(fixture.Writer().AddSubBlock("CMT", bytes.data(), bytes.size(), 1));
  std::string text;
  EXPECT_TRUE(Read(fixture, text));
  // Narrow text is UTF-8 off Windows and the ANSI code page on Windows.
  char expected[16];
  const char16_t wide[] = u"Text=\u00E9";
  ASSERT_TRUE(WideToNarrow(wide, expected, sizeof expected));
  EXPECT_EQ(text, expected);

  // Seven bytes: three units.
  ArchiveFixture odd;
  ASSERT_TRUE(odd.Writer().AddSubBlock("CMT", "a\0b\0c\0d", 7, 1));
  EXPECT_TRUE(Read(odd, text));
  EXPECT_EQ(text, "abc");
}

TEST_F(CommentTest, DamagedCommentBlocks) {
  struct Case {
    const char* what;
    uint64_t field;  // 0: flags; else a field offset
    uint32_t value;
    int width;
    ExitCode code;
  };
  const Case cases[] = {
      {.what = "data CRC", .field = FileCrcOffset, .value = 0x12345678, .width = 4,
       .code = ExitCode::CrcError},
      // Version 20 with method "3" passes the checks but decodes to nothing.
      {.what = "old version", .field = UnpVerOffset, .value = 20 | '3' << 8, .width = 2,
       .code = ExitCode::CrcError},
      {.what = "newer version", .field = UnpVerOffset, .value = 37, .width = 1, .code = ExitCode::Success},
      {.what = "unknown method", .field = MethodOffset, .value = '6', .width = 1, .code = ExitCode::Success},
      {.what = "longer than its data", .field = UnpSizeOffset, .value = 40, .width = 4,
       .code = ExitCode::CrcError},
      // Sized from 32 bits: refused before anything is allocated.
      {.what = "claims 4 GiB", .field = UnpSizeOffset, .value = 0xFFFFFFF0u, .width = 4,
       .code = ExitCode::CrcError},
      {.what = "claims just over the cap", .field = UnpSizeOffset, .value = MaxSubBlockMemorySize + 1,
       .width = 4, .code = ExitCode::CrcError},
      {.what = "encrypted, no password", .field = 0, .value = LongBlockFlag | EncryptedFlag, .width = 2,
       .code = ExitCode::Success},
  };
  for (const Case& c : cases) {
    ArchiveFixture fixture;
    const uint64_t comment = fixture.AddComment("Title=Demo");
    const uint64_t at = comment + (c.field == 0 ? FlagsOffset : c.field);
    if (c.width == 1) fixture.Put8(at, uint8_t(c.value));
    if (c.width == 2) fixture.Put16(at, uint16_t(c.value));
    if (c.width == 4) fixture.Put32(at, c.value);
    fixture.FixHeaderCrc(comment);
    std::string text;
    EXPECT_FALSE(Read(fixture, text)) << c.what;
    EXPECT_EQ(text, "") << c.what;
    EXPECT_EQ(Errors().code, c.code) << c.what;
    // The messages of these paths have no text: nothing is shown.
    EXPECT_TRUE(hooks.Errors().empty()) << c.what;
    Errors().code = ExitCode::Success;
  }
}

TEST_F(CommentTest, OldStyleCommentIsNotTaken) {
  ArchiveFixture fixture;
  fixture.Put16(fixture.MainHeaderOffset() + FlagsOffset, OldCommentFlag);
  fixture.FixHeaderCrc(fixture.MainHeaderOffset());
  std::string text;
  EXPECT_FALSE(Read(fixture, text));
}

TEST_F(CommentTest, SubBlockDataIntoAFile) {
  ArchiveFixture fixture;
  fixture.AddSubBlock("STM", "stream data");
  fixture.End();
  const std::string path = fixture.WriteFile();
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_TRUE(reader.ProbeArchive(false));
  ASSERT_NE(reader.FindSubBlockByName("STM"), 0u);
  FileHandle output;
  const std::string outPath = fixture.Folder().Path("stream.bin");
  ASSERT_TRUE(output.Create(outPath.c_str()));
  EXPECT_TRUE(UnpackSubBlockData(reader, nullptr, &output));
  output.Close();
  EXPECT_EQ(fixture.Folder().Read("stream.bin"), "stream data");
}
