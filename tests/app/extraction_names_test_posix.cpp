// Names that this system takes but must not write as they are: control
// characters, C0, DEL and C1 (refused as Windows refuses them, then repaired the same way),
// and a narrow name that says something else than the Unicode name beside
// it.
#include <gtest/gtest.h>

#include <string>

#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

TEST(ExtractionNames, ControlCharactersAreReplacedLikeRefusedCharacters) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  ArchiveFixture fixture;
  fixture.AddFile("a\x1b[2Jb.txt", "escape");
  fixture.AddFile("dir\x07\\c\rd.txt", "bell");
  // C1 controls (here CSI and NEL) and DEL, which terminals act on too.
  EntryInfo info = ArchiveFixture::Info("e?2Jf?g\x7Fh.txt");
  info.nameW = u"e\u009b2Jf\u0085g\u007fh.txt";
  info.nameForm = NameForm::Utf8;
  EXPECT_TRUE(fixture.Writer().AddStoredFile(info, "c1", 2));
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_EQ(run.Read("a_[2Jb.txt"), "escape");
  EXPECT_EQ(run.Read("dir_/c_d.txt"), "bell");
  EXPECT_EQ(run.Read("e_2Jf_g_h.txt"), "c1");
  EXPECT_FALSE(run.Exists("a\x1b[2Jb.txt"));
  EXPECT_FALSE(run.Exists("e\xC2\x9B" "2Jf\xC2\x85g\x7Fh.txt"));
}

// The repair is the entry's: a destination whose own name the repair would
// change ("dst:1") keeps it, and nothing lands in a sibling "dst_1".
TEST(ExtractionNames, TheRepairLeavesTheDestinationFolderAlone) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  run.MakeFolder("dst:1");
  run.destPath = run.Path("dst:1/");
  ArchiveFixture fixture;
  fixture.AddFile("sub\\a\x1b" "b.txt", "escape");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_EQ(run.Read("dst:1/sub/a_b.txt"), "escape");
  EXPECT_FALSE(run.Exists("dst_1"));
}

// The archived narrow name is neither shown nor matched when a Unicode name
// is what gets written.
TEST(ExtractionNames, TheNameShownAndSelectedIsTheNameWritten) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  ArchiveFixture fixture;
  EntryInfo info = ArchiveFixture::Info("innocent.txt");
  info.nameW = u"run<me>.sh";
  info.nameForm = NameForm::Encoded;
  ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "x", 1));
  fixture.End();
  run.masks = {"innocent.txt"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Warning);  // nothing selected
  EXPECT_FALSE(run.Exists("run<me>.sh"));
  run.masks = {"*"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_TRUE(hooks.Logged("file: Extracting run<me>.sh"));
  EXPECT_FALSE(hooks.Logged("file: Extracting innocent.txt"));
  EXPECT_EQ(run.Read("run<me>.sh"), "x");
}

}  // namespace
