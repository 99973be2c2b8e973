// The archive builder without the command line: which inputs go in, in
// what order, and how each is packed. The entries are read back by a
// walk over the block headers written here, not by the project's reader.
#include "pack/archive_builder.h"
#include "pack/entry_adder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/block_layout.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

class NoProgress final : public BuildProgress {
public:
  void ShowWork(uint64_t, uint64_t, const std::string&) override {}
};

struct Entry {
  std::string name;  // as stored, '\' between components
  uint8_t method;
  bool solid;  // goes on from the entry before
};

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; i--) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

// The file and folder entries of an archive without encryption or
// sub-blocks: type at 2, head size at 5, packed size at 7, method at 25,
// flags at 3, name size at 26 and the name at 32.
std::vector<Entry> Entries(const std::string& archive) {
  std::vector<Entry> entries;
  size_t at = MarkerSize + Le(archive, MarkerSize + 5, 2);
  while (at + 7 <= archive.size() && uint8_t(archive[at + 2]) == FileHeaderType) {
    entries.push_back({archive.substr(at + 32, Le(archive, at + 26, 2)), uint8_t(archive[at + 25]),
                       (Le(archive, at + 3, 2) & SolidEntryFlag) != 0});
    at += Le(archive, at + 5, 2) + Le(archive, at + 7, 4);
  }
  return entries;
}

// The stored name below the temporary folder; under Wine that folder's
// path is written with backslashes.
std::string Tail(const std::string& name, const std::string& root) {
  const std::string leaf = root.substr(root.find_last_of("/\\") + 1);
  const size_t at = name.find(leaf);
  return at == std::string::npos ? name : name.substr(at + leaf.size() + 1);
}

std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, 0);
  for (char& c : bytes) c = char(random());
  return bytes;
}

class ArchiveBuilderTest : public testing::Test {
protected:
  std::vector<Entry> Build(const BuildSettings& settings, const std::string& archive) {
    ResetErrors();
    EXPECT_EQ(BuildArchive(dir_.Path(archive), {dir_.Path("in")}, settings, progress_), ExitCode::Success);
    std::vector<Entry> entries = Entries(dir_.Read(archive));
    for (Entry& e : entries) e.name = Tail(e.name, dir_.Root());
    return entries;
  }

  ScriptedHooks hooks_;
  TempDir dir_;
  NoProgress progress_;
};

// Folders list their files in any order; the archive holds them by name,
// a folder before its contents, and never the archive being written, even
// inside a folder that is added.
TEST_F(ArchiveBuilderTest, InputsInNameOrderWithoutTheArchiveItself) {
  dir_.MakeFolder("in");
  dir_.MakeFolder("in/sub");
  for (const char* name : {"in/b.txt", "in/a.txt", "in/sub/z.txt", "in/c.txt"}) dir_.Write(name, name);
  BuildSettings settings;
  settings.method = 0;
  std::vector<std::string> names;
  for (const Entry& e : Build(settings, "in/self.moq")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"in", "in\\a.txt", "in\\b.txt", "in\\c.txt", "in\\sub",
                                             "in\\sub\\z.txt"}));
}

// Data that does not shrink is stored, except in a solid archive, where
// every entry passes through the coder to keep it in step with the decoder.
TEST_F(ArchiveBuilderTest, StoresWhatDoesNotShrinkUnlessSolid) {
  dir_.MakeFolder("in");
  dir_.Write("in/noise.bin", Noise(20000));
  dir_.Write("in/text.txt", std::string(20000, 'a'));
  BuildSettings settings;
  settings.coder.threads = 1;
  const uint8_t packed = uint8_t(StoredMethod + settings.method);
  const std::vector<Entry> plain = Build(settings, "plain.moq");
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[1].method, StoredMethod) << plain[1].name;
  EXPECT_EQ(plain[2].method, packed) << plain[2].name;

  settings.solid = true;
  const std::vector<Entry> solid = Build(settings, "solid.moq");
  ASSERT_EQ(solid.size(), 3u);
  EXPECT_EQ(solid[1].method, packed) << solid[1].name;
  EXPECT_EQ(solid[2].method, packed) << solid[2].name;
}

// A solid group takes entries until it holds the group size; the next
// entry starts a new one, which a reader can decode without the others.
// PPM-coded input weighs as much as it takes longer to decode.
TEST_F(ArchiveBuilderTest, SolidGroupsStartOnceTheirSizeIsReached) {
  dir_.MakeFolder("in");
  for (const char* name : {"in/a", "in/b", "in/c", "in/d", "in/e"}) dir_.Write(name, std::string(1000, name[3]));
  struct Case {
    bool ppm;
    uint64_t groupSize;
    std::vector<bool> continues;  // the folder, then a to e
  };
  const uint64_t ppmEntry = 1000 * EntryAdder::PpmGroupWeight;
  for (const Case& c : {Case{false, 2500, {false, false, true, true, false, true}},
                        Case{true, 2 * ppmEntry, {false, false, true, false, true, false}},
                        Case{true, 2 * ppmEntry + 1, {false, false, true, true, false, true}}}) {
    BuildSettings settings;
    settings.coder.threads = 1;
    settings.coder.ppmOnly = c.ppm;
    settings.solid = true;
    settings.solidGroupSize = c.groupSize;
    std::vector<bool> continues;
    const std::string archive = "groups" + std::to_string(c.groupSize) + ".moq";
    for (const Entry& e : Build(settings, archive)) continues.push_back(e.solid);
    EXPECT_EQ(continues, c.continues) << "ppm " << c.ppm << ", group size " << c.groupSize;
  }
}

}  // namespace
