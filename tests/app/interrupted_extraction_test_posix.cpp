// A run that dies while it writes a file: whatever stays behind is never
// under the file's own name, and the next run into the same folder clears
// it away.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fs/file_handle.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

const std::string BigData(1 << 20, 'x');

// The names in a folder, "." and ".." left out.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Kills the process at the first write of a file's data, as kill -9 would.
class KillAtFirstWrite final : public FileFaults {
public:
  int64_t FailWriteAfter(const FileHandle&, uint32_t) override {
    raise(SIGKILL);
    return -1;
  }
};

void ExtractAndDie(ExtractionFixture& run, ArchiveFixture& fixture) {
  KillAtFirstWrite kill;
  SetFileFaults(&kill);
  run.Extract(fixture);
}

TEST(InterruptedExtractionDeathTest, AKilledRunLeavesNothingUnderTheNameAndTheNextOneClearsUp) {
  ScriptedHooks hooks;
  ExtractionFixture run("moq_test_killed_extraction");
  ArchiveFixture fixture;
  fixture.AddFile("sub\\big.bin", BigData);
  fixture.End();
  run.MakeFolder("sub");
  run.WriteRaw("out/sub/old.txt", "old");
  EXPECT_EXIT(ExtractAndDie(run, fixture), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_FALSE(run.Exists("sub/big.bin"));
  const std::vector<std::string> left = Listing(run.Path("sub"));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind("__moq_", 0), 0u) << left[0];

  // Only a regular file of exactly the temporary form goes, never one a
  // link names; and the next run's own temporary name is free again.
  run.WriteRaw("outside", "keep");
  ASSERT_EQ(symlink(run.RawPath("outside").c_str(), run.Path("sub/__moq_99999.tmp").c_str()), 0);
  run.WriteRaw("out/sub/__moq_1x.tmp", "mine");
  run.WriteRaw("out/sub/__moq_7.tmp.bak", "mine");
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_TRUE(run.Read("sub/big.bin") == BigData);
  EXPECT_EQ(Listing(run.Path("sub")),
            (std::vector<std::string>{"__moq_1x.tmp", "__moq_7.tmp.bak", "__moq_99999.tmp", "big.bin", "old.txt"}));
  EXPECT_EQ(run.dir.Read("outside"), "keep");
}

}  // namespace
