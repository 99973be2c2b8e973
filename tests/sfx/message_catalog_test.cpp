// The message catalog: keys, the search through a module that stops at the
// archive, decoding, lookups and the dialog scale entry.
#include "sfx/message_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "report/messages.h"
#include "sfx/dialog_translation.h"
#include "testlib/archive_fixture.h"
#include "testlib/temp_dir.h"

namespace {

const std::string Marker = std::string("**") + "*messages***";

std::string Key(char selector, const char* context, const char* text) {
  char key[9];
  CatalogKey(selector, context, text, key);
  return key;
}

// An installer module: stub bytes, then `beforeArchive`, the archive, then
// `afterArchive`; loaded into `catalog`.
void LoadModule(MessageCatalog& catalog, const std::string& beforeArchive, const std::string& afterArchive = "") {
  ArchiveFixture fixture(std::string(20000, 'x') + beforeArchive);
  fixture.AddFile("a.txt", "alpha");
  fixture.End();
  fixture.Bytes().insert(fixture.Bytes().end(), afterArchive.begin(), afterArchive.end());
  LoadMessageCatalog(catalog, fixture.WriteFile("module.exe").c_str());
}

std::string Translate(const MessageCatalog& catalog, const char* text, const char* context = nullptr,
                      char selector = StringTableSelector, size_t size = 256) {
  char out[1024];
  TranslateText(catalog, text, out, size, context, selector);
  return out;
}

class MessageCatalogTest : public testing::Test {
protected:
  ~MessageCatalogTest() override { FreeMessageCatalog(catalog); }
  MessageCatalog catalog;
};

}  // namespace

TEST(CatalogKeys, KnownKeys) {
  EXPECT_EQ(Key('s', nullptr, "Error"), "664abaa4");
  EXPECT_EQ(Key('$', "STARTDLG", "Install"), "077e53df");
  EXPECT_EQ(Key('$', "STARTDLG", ""), "3478d231");
  EXPECT_EQ(Key('$', "LTR", "LTR"), "50a17ae8");
}

TEST_F(MessageCatalogTest, LookupsEscapesAndLineEnds) {
  const std::string block = Marker + "\r\n; translated texts\r\n"
                            "664abaa4=\"Fehler\" trailing words\r\n"
                            "077e53df=\"Instal\\\"lieren\"\n"
                            + Key('s', nullptr, "Close") + "=\"Line\\none\\\\two\"\r\n"
                            + Key('s', nullptr, "Cancel") + "=\"cut\r\nhere\"\n"
                            "3478d231=\"150*100\"\n"
                            "50a17ae8=\"RTL\"\n"
                            + Key('s', nullptr, "Last") + "=\"no line end";
  LoadModule(catalog, block + std::string(1, '\0') + "ignored");
  ASSERT_NE(catalog.text, nullptr);
  EXPECT_EQ(Translate(catalog, "Error"), "Fehler");
  EXPECT_EQ(Translate(catalog, "Install", "STARTDLG", DialogSelector), "Instal\"lieren");
  EXPECT_EQ(Translate(catalog, "Close"), "Line\none\\two");
  // A real line break ends the entry; without a closing quote the text runs
  // to the break.
  EXPECT_EQ(Translate(catalog, "Cancel"), "cut");
  EXPECT_EQ(Translate(catalog, "Last"), "no line end");
  // Not in the catalog, other selector, other context: unchanged.
  EXPECT_EQ(Translate(catalog, "Missing"), "Missing");
  EXPECT_EQ(Translate(catalog, "Error", "STARTDLG", DialogSelector), "Error");
  // Cut to the receiving buffer.
  EXPECT_EQ(Translate(catalog, "Error", nullptr, StringTableSelector, 4), "Feh");
  // In place.
  char text[64] = "Error";
  TranslateText(catalog, text, text, sizeof text, nullptr, StringTableSelector);
  EXPECT_STREQ(text, "Fehler");

  int32_t width = 0, height = 0;
  EXPECT_TRUE(DialogScale(catalog, "STARTDLG", width, height));
  EXPECT_EQ(width, 150);
  EXPECT_EQ(height, 100);
  EXPECT_FALSE(DialogScale(catalog, "LICENSEDLG", width, height));
  EXPECT_EQ(width, 100);
  DetectLayout(catalog, false);
  EXPECT_TRUE(catalog.rtl);
}

TEST_F(MessageCatalogTest, WhereTheCatalogIsLookedFor) {
  const std::string block = Marker + "\n664abaa4=\"Fehler\"\n";
  // Behind the archive: the search stops at the signature.
  LoadModule(catalog, "", block);
  EXPECT_EQ(catalog.text, nullptr);
  EXPECT_EQ(Translate(catalog, "Error"), "Error");
  DetectLayout(catalog, false);
  EXPECT_FALSE(catalog.rtl);
  DetectLayout(catalog, true);
  EXPECT_TRUE(catalog.rtl);

  // Across the boundary of two reads (8192 bytes, overlapping by 16).
  TempDir folder;
  for (size_t offset : {8192 - 13 + 5, 8192 - 16 + 3}) {
    folder.Write("m.exe", std::string(offset, 'z') + block);
    LoadMessageCatalog(catalog, folder.Path("m.exe").c_str());
    EXPECT_EQ(Translate(catalog, "Error"), "Fehler") << offset;
  }
  // Beyond the 64 reads of the search.
  folder.Write("far.exe", std::string(64 * 8192, 'z') + block);
  LoadMessageCatalog(catalog, folder.Path("far.exe").c_str());
  EXPECT_EQ(catalog.text, nullptr);
  LoadMessageCatalog(catalog, folder.Path("missing.exe").c_str());
  EXPECT_EQ(catalog.text, nullptr);
}

TEST_F(MessageCatalogTest, LoadedTextsRotateThroughEightBuffers) {
  LoadModule(catalog, Marker + "\n664abaa4=\"Fehler\"\n");
  std::swap(catalog, Catalog());
  std::set<const char*> buffers;
  const char* first = LoadCatalogText(MsgError);
  EXPECT_STREQ(first, "Fehler");
  buffers.insert(first);
  for (int i = 0; i < 7; ++i) buffers.insert(LoadCatalogText(MsgClose));
  EXPECT_EQ(buffers.size(), 8u);
  EXPECT_STREQ(first, "Fehler");
  EXPECT_EQ(LoadCatalogText(MsgClose), first);
  std::swap(catalog, Catalog());
}

TEST(DialogScaling, ChildPlacement) {
  // A dialog at (100, 50) with a 4-pixel frame each side and a 30-pixel
  // caption; a control at client (10, 20) of 60 x 14 pixels, scaled 150*100.
  // Rectangles end outside, as Windows gives them: the unscaled height
  // stays 14, not 15.
  const ScreenRect window = {100, 50, 100 + 8 + 400, 50 + 34 + 300};
  const ScreenRect child = {100 + 4 + 10, 50 + 30 + 20, 100 + 4 + 10 + 60, 50 + 30 + 20 + 14};
  const ChildPlacement placement = ScaleChildPlacement(child, window, 8, 30, 150, 100);
  EXPECT_EQ(placement.x, 15);
  EXPECT_EQ(placement.y, 20);
  EXPECT_EQ(placement.width, 90);
  EXPECT_EQ(placement.height, 14);
}
