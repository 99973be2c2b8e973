// Streams are alternate data streams here, reached as "file:stream"; a
// security descriptor is applied where the system takes it. (Wine keeps a
// stream as a file of that name beside its file, so the checks read it
// through the system's calls, as a program would.)
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "fs/file_handle.h"
#include "fs/file_security.h"
#include "fs/folder_scan.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

// The stream's contents, or "<none>".
std::string ReadStream(const std::string& path) {
  FileHandle stream;
  stream.reportErrors = false;
  if (!stream.Open(path.c_str())) return "<none>";
  char buffer[256];
  const int32_t got = stream.Read(buffer, sizeof buffer);
  return got < 0 ? "<error>" : std::string(buffer, size_t(got));
}

FoundEntry Found(const std::string& path) {
  FoundEntry found;
  EXPECT_TRUE(FindSingle(path.c_str(), found)) << path;
  return found;
}

TEST(SubBlocksWin32, StreamsLandOnTheirFileAndLeaveTimesAndAttributesAlone) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  ArchiveFixture fixture;
  for (const char* name : {"a.txt", "b.txt"}) {
    EntryInfo info = ArchiveFixture::Info(name);
    info.attributes = ReadOnlyAttribute | ArchiveAttribute;
    info.ctime = info.mtime;
    info.ctime.year = 2020;
    info.atime = info.mtime;
    info.atime.year = 2022;
    ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "data", 4));
    if (name[0] == 'a') {
      ASSERT_TRUE(fixture.Writer().AddStream(u"..\\..\\evil", "hidden", 6));
    }
  }
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);

  // Before anything reads the file, which would change its access time.
  const FoundEntry with = Found(run.Path("a.txt")), without = Found(run.Path("b.txt"));
  EXPECT_EQ(ReadStream(run.Path("a.txt:evil")), "hidden");
  EXPECT_EQ(run.Read("a.txt"), "data");
  EXPECT_FALSE(run.dir.Exists("evil"));
  EXPECT_FALSE(run.Exists("evil"));
  EXPECT_EQ(with.attributes, without.attributes);
  EXPECT_TRUE(with.attributes & ReadOnlyAttribute);
  EXPECT_EQ(with.rawWrite, without.rawWrite);
  EXPECT_EQ(with.rawCreation, without.rawCreation);
  EXPECT_EQ(with.rawAccess, without.rawAccess);
}

// Wine may refuse a descriptor that Windows would take: what matters here
// is that applying one never costs the file, and that one whose parts lie
// outside its bytes never reaches the system.
TEST(SubBlocksWin32, DescriptorsAreAppliedOrReportedAndTheFileStays) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  run.restoreSecurity = true;
  run.WriteRaw("model", "");
  ByteArray descriptor;
  ASSERT_TRUE(GetSecurityDescriptor(NamePair(run.RawPath("model").c_str()), descriptor));

  ArchiveFixture fixture;
  fixture.AddFile("a.txt", "data");
  ASSERT_TRUE(fixture.Writer().AddSecurity(descriptor.items, size_t(descriptor.count)));
  fixture.End();
  const ExitCode code = run.Extract(fixture);
  EXPECT_TRUE(code == ExitCode::Success || code == ExitCode::Warning) << int(code);
  EXPECT_EQ(run.Read("a.txt"), "data");

  ArchiveFixture damaged;
  damaged.AddFile("b.txt", "data");
  ASSERT_TRUE(damaged.Writer().AddSecurity(descriptor.items, 19));
  damaged.End();
  EXPECT_EQ(run.Extract(damaged), ExitCode::Warning);
  EXPECT_EQ(run.Read("b.txt"), "data");
}

}  // namespace
