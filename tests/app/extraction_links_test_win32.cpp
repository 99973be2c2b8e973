// Reparse points (symbolic links, junctions) inside the destination are
// never passed through. Making a symbolic link may need a privilege the
// test does not have, and some Windows layers cannot make one at all: the
// test is skipped then.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "report/errors.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

bool MakeFolderLink(const std::string& link, const std::string& target) {
  return CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
}

bool IsReparsePoint(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(ExtractionLinks, NothingIsMadeBelowAReparsePoint) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  run.dir.MakeFolder("outside");
  if (!MakeFolderLink(run.Path("dirlink"), run.RawPath("outside")) || !IsReparsePoint(run.Path("dirlink")))
    GTEST_SKIP() << "no symbolic links here";
  ArchiveFixture fixture;
  fixture.AddFile("dirlink\\pwn.txt", "pwned");
  fixture.AddFile("fine.txt", "fine");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_FALSE(run.dir.Exists("outside/pwn.txt"));
  EXPECT_EQ(run.Read("fine.txt"), "fine");
}

}  // namespace
