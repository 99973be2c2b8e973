// moq a end to end, in process: a writer that fails stops the run with one
// report, and nothing half-written stays behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/file_handle.h"
#include "moq/cli_main.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

int Moq(std::vector<std::string> args) {
  std::vector<const char*> argv{"moq"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return MoqMain(static_cast<int>(argv.size()), argv.data());
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The second volume of a set cannot be created (a full or read-only medium).
class NoSecondVolume : public FileFaults {
public:
  NoSecondVolume() : previous_(SetFileFaults(this)) {}
  ~NoSecondVolume() override { SetFileFaults(previous_); }
  bool FailCreate(const NamePair& name) override { return std::strstr(name.narrow, "part2") != nullptr; }

private:
  FileFaults* previous_;
};

TEST(CliAdd, AVolumeThatCannotBeCreatedEndsTheRunWithOneReport) {
  ScriptedHooks guard;  // restores the hooks moq replaces
  TempDir dir;
  dir.MakeFolder("in");
  for (const char* name : {"in/a.bin", "in/b.bin", "in/c.bin", "in/d.bin"})
    dir.Write(name, std::string(3000, name[3]));
  const std::string archive = dir.Path("set.moq");
  int code;
  std::string shown;
  {
    NoSecondVolume faults;
    testing::internal::CaptureStderr();
    code = Moq({"a", "-q", "-m0", "-v4k", archive, dir.Path("in")});
    shown = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(code, 9) << shown;  // the create error
  EXPECT_EQ(Count(shown, "Cannot create"), 1u) << shown;
  EXPECT_EQ(Count(shown, "could not be written"), 1u) << shown;
  EXPECT_EQ(Count(shown, "name too long"), 0u) << shown;
  EXPECT_FALSE(dir.Exists("set.part1.moq"));
  EXPECT_FALSE(dir.Exists("set.part2.moq"));
}

}  // namespace
