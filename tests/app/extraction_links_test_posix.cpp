// Links already inside the destination are never followed: not to make a
// folder or a file below them, not to write through a link in a file's
// place, not when the entry then fails. The destination itself may be a
// link: the user chose it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "format/block_layout.h"
#include "report/errors.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

struct ExtractionLinksTest : ::testing::Test {
  void SetUp() override {
    run.dir.MakeFolder("outside");
    run.WriteRaw("outside/victim.txt", "precious");
    ASSERT_EQ(symlink("../outside", run.Path("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("../outside/victim.txt", run.Path("filelink").c_str()), 0);
  }

  bool IsLink(const std::string& relative) const {
    struct stat info;
    return lstat(run.Path(relative).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }
  bool OutsideUnchanged() const {
    return run.dir.Read("outside/victim.txt") == "precious" && !run.dir.Exists("outside/pwn.txt") &&
           !run.dir.Exists("outside/sub");
  }

  // Extracts "a\\x.txt" then "a\\y.txt", and changes the folder "a" from
  // outside once the first file is in place: a folder kept open from the
  // first file must not carry the second anywhere it should not go.
  ExitCode ExtractChangingFolderBetweenFiles(const std::function<void()>& change) {
    ArchiveFixture fixture;
    fixture.AddFile("a\\x.txt", "x");
    fixture.AddFile("a\\y.txt", "y");
    fixture.End();
    bool changed = false;
    hooks.onPump = [&] {
      if (changed || !run.Exists("a/x.txt")) return;
      changed = true;
      change();
    };
    const ExitCode result = run.Extract(fixture);
    EXPECT_TRUE(changed);
    return result;
  }

  ScriptedHooks hooks;
  ExtractionFixture run;
};

TEST_F(ExtractionLinksTest, NothingIsMadeBelowALink) {
  ArchiveFixture fixture;
  fixture.AddFile("dirlink\\pwn.txt", "pwned");
  fixture.AddFile("dirlink\\sub\\pwn.txt", "pwned");
  fixture.AddDirectory("dirlink\\sub");
  fixture.AddFile("fine.txt", "fine");
  fixture.End();
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}, {ReplaceDecision::Replace, ""}, {ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_TRUE(OutsideUnchanged());
  EXPECT_TRUE(IsLink("dirlink"));
  EXPECT_EQ(run.Read("fine.txt"), "fine");
}

// "Y" replaces the link itself; a failed entry leaves it alone.
TEST_F(ExtractionLinksTest, ALinkInAFilesPlaceIsReplacedNotWrittenThrough) {
  ArchiveFixture damaged;
  const uint64_t entry = damaged.AddFile("filelink", "bad");
  damaged.End();
  damaged.Put32(entry + FileCrcOffset, 0x12345678);
  damaged.FixHeaderCrc(entry);
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(damaged), ExitCode::CrcError);
  EXPECT_TRUE(OutsideUnchanged());
  EXPECT_TRUE(IsLink("filelink"));

  ArchiveFixture good;
  good.AddFile("filelink", "new");
  good.End();
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(good), ExitCode::Success);
  EXPECT_TRUE(OutsideUnchanged());
  EXPECT_FALSE(IsLink("filelink"));
  EXPECT_EQ(run.Read("filelink"), "new");
}

// A folder entry named like a link to a folder does not adopt it.
TEST_F(ExtractionLinksTest, AFolderEntryDoesNotAdoptALink) {
  ArchiveFixture fixture;
  fixture.AddDirectory("dirlink");
  fixture.AddFile("dirlink\\pwn.txt", "pwned");
  fixture.End();
  hooks.replaceAnswers = {{ReplaceDecision::Keep, ""}};
  EXPECT_NE(run.Extract(fixture), ExitCode::Success);
  EXPECT_TRUE(OutsideUnchanged());
}

TEST_F(ExtractionLinksTest, AFolderTurnedIntoALinkBetweenTwoFilesLeadsNowhereOutside) {
  ExtractChangingFolderBetweenFiles([this] {
    ASSERT_EQ(std::rename(run.Path("a").c_str(), run.Path("moved").c_str()), 0);
    ASSERT_EQ(symlink("../../outside", run.Path("a").c_str()), 0);
  });
  EXPECT_TRUE(OutsideUnchanged());
  EXPECT_FALSE(run.dir.Exists("outside/y.txt"));
  EXPECT_TRUE(IsLink("a"));
}

TEST_F(ExtractionLinksTest, AFolderRemovedAndMadeAgainBetweenTwoFilesGetsTheSecond) {
  const ExitCode result = ExtractChangingFolderBetweenFiles([this] {
    ASSERT_EQ(std::remove(run.Path("a/x.txt").c_str()), 0);
    ASSERT_EQ(std::remove(run.Path("a").c_str()), 0);
    run.MakeFolder("a");
  });
  EXPECT_EQ(result, ExitCode::Success);
  EXPECT_EQ(run.Read("a/y.txt"), "y");
}

TEST_F(ExtractionLinksTest, TheDestinationItselfMayBeALink) {
  ASSERT_EQ(symlink("out", run.RawPath("linked").c_str()), 0);
  run.destPath = run.RawPath("linked") + "/";
  ArchiveFixture fixture;
  fixture.AddFile("sub\\a.txt", "a");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.Read("sub/a.txt"), "a");
}

}  // namespace
