// Streams become extended attributes "user." + the stream's name here, and
// security descriptors are passed over.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fs/file_handle.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

bool UserAttributesWork(const ExtractionFixture& run) {
  run.WriteRaw("probe", "");
  return setxattr(run.RawPath("probe").c_str(), "user.probe", "1", 1, 0) == 0;
}

// The attribute's value, or "<none>".
std::string Attribute(const std::string& path, const std::string& name) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), name.c_str(), value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, size_t(size));
}

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// Two entries alike but for a stream behind the first, read-only, with all
// three times: the stream must leave no trace on the file's own state.
TEST(SubBlocksPosix, StreamsBecomeUserAttributesAndLeaveTimesAndModeAlone) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  if (!UserAttributesWork(run)) GTEST_SKIP() << "no user extended attributes in the temporary folder";
  ArchiveFixture fixture;
  for (const char* name : {"a.txt", "b.txt"}) {
    EntryInfo info = ArchiveFixture::Info(name);
    info.attributes = ReadOnlyAttribute;
    info.atime = info.mtime;
    info.atime.year = 2022;
    info.ctime = info.mtime;
    ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "data", 4));
    if (name[0] == 'a') {
      ASSERT_TRUE(fixture.Writer().AddStream(u"..\\..\\evil", "hidden", 6));
      ASSERT_TRUE(fixture.Writer().AddStream(u"Zone.Identifier", "", 0));
    }
  }
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);

  // Before anything reads the file, which would change its access time.
  const struct stat with = StatOf(run.Path("a.txt")), without = StatOf(run.Path("b.txt"));
  EXPECT_EQ(Attribute(run.Path("a.txt"), "user.evil"), "hidden");
  EXPECT_EQ(Attribute(run.Path("a.txt"), "user.Zone.Identifier"), "");
  EXPECT_EQ(run.Read("a.txt"), "data");
  EXPECT_FALSE(run.dir.Exists("evil"));
  EXPECT_FALSE(run.Exists("evil"));
  EXPECT_EQ(with.st_mode, without.st_mode);
  EXPECT_EQ(with.st_mode & 0222, 0u);
  EXPECT_EQ(with.st_mtim.tv_sec, without.st_mtim.tv_sec);
  EXPECT_EQ(with.st_mtim.tv_nsec, without.st_mtim.tv_nsec);
  EXPECT_EQ(with.st_atim.tv_sec, without.st_atim.tv_sec);
}

// Swaps the extracted file for a link to an outside file at the moment the
// archive is read at `position`: between the look at the file and the
// stream's write.
class SwapAtRead final : public FileFaults {
public:
  SwapAtRead(std::string file, std::string outside, int64_t position)
      : file_(std::move(file)), outside_(std::move(outside)), position_(position) {}
  bool FailRead(const FileHandle& handle) override {
    if (!swapped && OsTellFile(handle.osHandle) == position_) {
      swapped = rename(file_.c_str(), (file_ + ".moved").c_str()) == 0 &&
                symlink(outside_.c_str(), file_.c_str()) == 0;
    }
    return false;
  }
  bool swapped = false;

private:
  std::string file_, outside_;
  int64_t position_;
};

// The times and the mode that a stream's write puts back go to the file
// itself: a link swapped in for it leads them nowhere.
TEST(SubBlocksPosix, AStreamNeverReachesThroughALinkSwappedInForItsFile) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  run.WriteRaw("outside", "keep");
  const std::string outside = run.RawPath("outside");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, outside.c_str(), old, 0), 0);
  ASSERT_EQ(chmod(outside.c_str(), 0646), 0);
  ArchiveFixture fixture;
  EntryInfo info = ArchiveFixture::Info("a.txt");
  info.attributes = ReadOnlyAttribute;
  ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "data", 4));
  ASSERT_TRUE(fixture.Writer().AddStream(u"s", "hidden", 6));
  const int64_t streamData = int64_t(fixture.Size()) - 6;
  fixture.End();
  SwapAtRead swap(run.Path("a.txt"), outside, streamData);
  FileFaults* previous = SetFileFaults(&swap);
  run.Extract(fixture);
  SetFileFaults(previous);
  ASSERT_TRUE(swap.swapped);
  const struct stat after = StatOf(outside);
  EXPECT_EQ(after.st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(after.st_mode & 07777, 0646u);
  EXPECT_EQ(Attribute(outside, "user.s"), "<none>");
  EXPECT_EQ(run.dir.Read("outside"), "keep");
}

TEST(SubBlocksPosix, BadStreamNamesAndDamagedStreamsCreateNothing) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  if (!UserAttributesWork(run)) GTEST_SKIP() << "no user extended attributes in the temporary folder";

  // The name's leading ':' becomes 'x'.
  ArchiveFixture noColon;
  noColon.AddFile("a.txt", "data");
  const uint64_t block = noColon.Size();
  ASSERT_TRUE(noColon.Writer().AddStream(u"evil", "hidden", 6));
  noColon.Put8(block + 32 + 3, 'x');
  noColon.FixHeaderCrc(block);
  noColon.End();
  EXPECT_EQ(run.Extract(noColon), ExitCode::CrcError);
  EXPECT_EQ(run.Read("a.txt"), "data");
  EXPECT_EQ(Attribute(run.Path("a.txt"), "user.evil"), "<none>");
  EXPECT_EQ(Attribute(run.Path("a.txt"), "user.xevil"), "<none>");

  // The stream's data fails its CRC.
  ArchiveFixture damaged;
  damaged.AddFile("b.txt", "data");
  ASSERT_TRUE(damaged.Writer().AddStream(u"s", "hidden", 6));
  damaged.Put8(damaged.Size() - 1, 'X');
  damaged.End();
  EXPECT_EQ(run.Extract(damaged), ExitCode::CrcError);
  EXPECT_EQ(Attribute(run.Path("b.txt"), "user.s"), "<none>");
}

// A stream behind an entry that was not written (a CRC error) has no file
// to go to; a security descriptor means nothing here.
TEST(SubBlocksPosix, OnlyAWrittenFileTakesStreamsAndDescriptorsArePassedOver) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  run.restoreSecurity = true;
  ArchiveFixture fixture;
  fixture.AddFile("a.txt", "data");
  ASSERT_TRUE(fixture.Writer().AddSecurity("not a descriptor", 16));
  fixture.AddFile("b.txt", "data");
  fixture.Put8(fixture.Size() - 1, 'D');  // b.txt's data
  ASSERT_TRUE(fixture.Writer().AddStream(u"s", "x", 1));
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  EXPECT_EQ(run.Read("a.txt"), "data");
  EXPECT_FALSE(run.Exists("b.txt"));
  EXPECT_FALSE(run.Exists("b.txt:s"));
}

}  // namespace
