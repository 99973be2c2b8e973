// The script as it is stored by moq a -c, and the catalog block of
// -catalog.
#include "pack/comment_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "report/errors.h"
#include "support/charset.h"
#include "testlib/archive_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes `text` as the comment and reads it back; `stored` tells whether it
// was packed (method byte of the block).
std::string RoundTrip(const std::vector<uint8_t>& file, bool& packed, bool& unicode) {
  ArchiveFixture fixture;
  const CommentText text = PrepareCommentText(file);
  unicode = text.unicode;
  const uint64_t block = fixture.Size();
  EXPECT_TRUE(AddScriptComment(fixture.Writer(), text, 3));
  packed = fixture.Bytes()[block + 25] != '0';
  fixture.AddFile("a", "1");
  fixture.End();
  const std::string path = fixture.WriteFile();
  ArchiveReader reader;
  EXPECT_TRUE(reader.Open(path.c_str()));
  EXPECT_TRUE(reader.ProbeArchive(false));
  ByteArray read;
  EXPECT_TRUE(ReadComment(reader, read));
  return std::string(reinterpret_cast<const char*>(read.items), size_t(read.count));
}

}  // namespace

TEST(CommentWriter, FormsOfTheScript) {
  ScriptedHooks hooks;
  ResetErrors();  // the exit code is checked at the end, whatever ran before
  bool packed = false, unicode = false;
  EXPECT_EQ(RoundTrip(Bytes("Title=Demo\r\n"), packed, unicode), "Title=Demo\r\n");
  EXPECT_FALSE(packed);
  EXPECT_FALSE(unicode);

  std::string script;
  for (int i = 0; i < 100; ++i) script += "Shortcut=D,tool.exe,,Tool number " + std::to_string(i) + "\r\n";
  EXPECT_EQ(RoundTrip(Bytes(script), packed, unicode), script);
  EXPECT_TRUE(packed);

  // Beyond ASCII: UTF-16 in the archive, this machine's narrow text again
  // when read.
  char narrow[64];
  ASSERT_TRUE(WideToNarrow(u"Title=Caf\u00E9 \u00FC", narrow, sizeof narrow));
  EXPECT_EQ(RoundTrip(Bytes(narrow), packed, unicode), narrow);
  EXPECT_TRUE(unicode);
  // A UTF-8 byte-order mark is dropped; a UTF-16 file is taken as it is.
  EXPECT_EQ(RoundTrip(Bytes("\xEF\xBB\xBFPath=C:\\A"), packed, unicode), "Path=C:\\A");
  EXPECT_EQ(RoundTrip(Bytes(std::string("\xFF\xFEP\0a\0t\0h\0=\0x\0!", 15)), packed, unicode), "Path=x");
  EXPECT_TRUE(unicode);
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST(CommentWriter, CatalogBlocks) {
  const std::string marker = std::string("**") + "*messages***";
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(PrepareCatalogBlock(Bytes("664abaa4=\"Fehler\"\n"), block, error));
  EXPECT_EQ(std::string(block.begin(), block.end()), marker + "\r\n664abaa4=\"Fehler\"\n");
  ASSERT_TRUE(PrepareCatalogBlock(Bytes(marker + "\n"), block, error));
  EXPECT_EQ(std::string(block.begin(), block.end()), marker + "\n");
  EXPECT_FALSE(PrepareCatalogBlock(Bytes(std::string("a\0b", 3)), block, error));
  EXPECT_FALSE(PrepareCatalogBlock(std::vector<uint8_t>(MaxCatalogSize, 'x'), block, error));
}
