// Extraction runs over multi-volume sets made by the writer: entries split
// at every kind of volume boundary, stored and packed, solid and encrypted,
// and the questions asked when a volume is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/extraction_run.h"
#include "pack/lz_encoder.h"
#include "report/errors.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"
#include "testlib/volume_set.h"

namespace {

const char* const Password = "volume password";
const char* const VolumeAbsent = "The required volume is absent";

std::string Text(size_t size, int seed) {
  std::string text;
  for (int i = 0; text.size() < size; i++) text += "row " + std::to_string((i * 7919 + seed) % 997) + ";";
  text.resize(size);
  return text;
}

struct Entry {
  std::string name;
  std::string data;
};

enum class Crypt { None, Data, Headers };

ArchiveSettings SetSettings(uint64_t volumeSize, bool solid, Crypt crypt, bool oldNumbering = false) {
  ArchiveSettings settings;
  settings.volumeSize = volumeSize;
  settings.oldNumbering = oldNumbering;
  settings.solid = solid;
  if (crypt != Crypt::None) {
    settings.password = Password;
    settings.encryptHeaders = crypt == Crypt::Headers;
    for (uint8_t i = 0; i < SaltSize; i++) settings.salt[i] = uint8_t(0x30 + i);
  }
  return settings;
}

// Writes `entries` into a set; packed entries go through the LZ encoder
// (solid ones continuing its state).
void Fill(VolumeSet& set, const std::vector<Entry>& entries, bool packed, bool solid) {
  LzEncoder encoder(3);
  bool first = true;
  for (const Entry& entry : entries) {
    if (!packed || entry.data.empty()) {
      set.AddFile(entry.name, entry.data);
      continue;
    }
    VectorSink out;
    ASSERT_TRUE(encoder.EncodeEntry(reinterpret_cast<const uint8_t*>(entry.data.data()), entry.data.size(),
                                    solid && !first, out));
    PackMethod method;
    method.method = '3';
    method.solid = solid && !first;
    set.AddPacked(entry.name, out.bytes, method, entry.data);
    first = false;
  }
  set.End();
}

// The smallest volume size that gives `count` volumes.
uint64_t SizeForCount(const std::vector<Entry>& entries, uint32_t count, bool packed, bool solid, Crypt crypt) {
  uint64_t low = 40, high = 1 << 20;
  while (low < high) {
    const uint64_t mid = (low + high) / 2;
    VolumeSet set(SetSettings(mid, solid, crypt));
    Fill(set, entries, packed, solid);
    if (set.volumes.size() > count)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void ExpectExtracted(ExtractionFixture& run, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) EXPECT_EQ(run.Read(entry.name), entry.data) << entry.name;
}

const std::vector<Entry> SmallEntries = {
    {"one.txt", "the first file, forty bytes long......."}, {"empty", ""}, {"two.txt", Text(70, 2)},
    {"three.txt", Text(33, 3)}};

TEST(VolumeExtraction, EveryVolumeSizeRoundTrips) {
  // Each size moves every boundary by one byte: volumes end inside data,
  // exactly at the end of a part, right after an entry (at the end block
  // that announces the next volume) and between headers.
  for (uint64_t size = 60; size <= 200; size++) {
    SCOPED_TRACE("volume size " + std::to_string(size));
    VolumeSet set(SetSettings(size, false, Crypt::None));
    Fill(set, SmallEntries, false, false);
    for (const MemorySink& volume : set.volumes) EXPECT_LE(volume.bytes.size(), std::max<uint64_t>(size, 80));
    ScriptedHooks hooks;
    ExtractionFixture run;
    EXPECT_EQ(run.ExtractFile(set.WriteFiles("set.moq")), ExitCode::Success);
    ExpectExtracted(run, SmallEntries);
    EXPECT_TRUE(hooks.Errors().empty());
  }
}

TEST(VolumeExtraction, TwoThreeAndThirtyVolumesSolidAndEncrypted) {
  const std::vector<Entry> entries = {{"a.txt", Text(3000, 1)}, {"dir\\b.bin", Text(16, 2)},
                                      {"c.txt", Text(9000, 3)}, {"d.txt", Text(500, 4)}};
  for (uint32_t count : {2u, 3u, 30u}) {
    for (int packed = 0; packed < 2; packed++) {
      for (Crypt crypt : {Crypt::None, Crypt::Data, Crypt::Headers}) {
        const bool solid = packed == 1;
        SCOPED_TRACE(std::to_string(count) + " volumes, packed " + std::to_string(packed) + ", crypt " +
                     std::to_string(int(crypt)));
        const uint64_t size = SizeForCount(entries, count, packed, solid, crypt);
        VolumeSet set(SetSettings(size, solid, crypt, count == 3));
        Fill(set, entries, packed, solid);
        // The count need not fall one by one as the size grows (headers are
        // never split), so a large one may land a volume or two short.
        ASSERT_LE(set.volumes.size(), count);
        ASSERT_GE(set.volumes.size(), count - count / 10);
        ScriptedHooks hooks;
        hooks.passwords = {Password};
        ExtractionFixture run;
        EXPECT_EQ(run.ExtractFile(set.WriteFiles(count == 3 ? "setup.exe" : "set.moq")), ExitCode::Success);
        ExpectExtracted(run, entries);
        EXPECT_TRUE(hooks.Errors().empty());
        EXPECT_TRUE(hooks.Logged("Extracting from "));
      }
    }
  }
}

TEST(VolumeExtraction, SplitEntriesThatAreNotSelectedArePassedOver) {
  for (uint64_t size = 60; size <= 140; size += 7) {
    SCOPED_TRACE("volume size " + std::to_string(size));
    VolumeSet set(SetSettings(size, false, Crypt::None));
    Fill(set, SmallEntries, false, false);
    ScriptedHooks hooks;
    ExtractionFixture run;
    run.masks = {"three.txt"};
    EXPECT_EQ(run.ExtractFile(set.WriteFiles("set.moq")), ExitCode::Success);
    EXPECT_EQ(run.Read("three.txt"), SmallEntries[3].data);
    EXPECT_FALSE(run.Exists("two.txt"));
  }
}

TEST(VolumeExtraction, CancelAtAMissingVolumeIsAWarningWhereverItFalls) {
  // Inside an entry's data the entry is incomplete, not damaged: no CRC
  // error, and nothing of it is left on disk.
  for (uint64_t size = 60; size <= 140; size += 5) {
    SCOPED_TRACE("volume size " + std::to_string(size));
    VolumeSet set(SetSettings(size, false, Crypt::None));
    Fill(set, SmallEntries, false, false);
    const std::string first = set.WriteFiles("set.moq");
    ASSERT_GE(set.volumes.size(), 2u);
    std::remove(set.VolumePath(1).c_str());
    ScriptedHooks hooks;
    ExtractionFixture run;
    EXPECT_EQ(run.ExtractFile(first), ExitCode::Warning);
    EXPECT_EQ(hooks.Errors(), std::vector<std::string>{VolumeAbsent});
    for (const Entry& entry : SmallEntries) {
      if (run.Exists(entry.name)) {
        EXPECT_EQ(run.Read(entry.name), entry.data) << entry.name;
      }
    }
  }
}

struct MissingVolumeTest : ::testing::Test {
  MissingVolumeTest() : set(SetSettings(120, false, Crypt::None)) {
    Fill(set, SmallEntries, false, false);
    first = set.WriteFiles("set.moq");
  }
  VolumeSet set;
  std::string first;
  ScriptedHooks hooks;
  ExtractionFixture run;
};

TEST_F(MissingVolumeTest, CancelEndsTheArchiveWithAWarning) {
  ASSERT_GE(set.volumes.size(), 3u);
  std::remove(set.VolumePath(1).c_str());
  EXPECT_EQ(run.ExtractFile(first), ExitCode::Warning);
  EXPECT_TRUE(hooks.Logged("volume: " + set.VolumePath(1)));
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{VolumeAbsent});
  EXPECT_EQ(run.Read("one.txt"), SmallEntries[0].data);
  EXPECT_FALSE(run.Exists("three.txt"));
}

TEST_F(MissingVolumeTest, ANameTypedInThePromptIsOpened) {
  const std::string moved = set.Folder().Path("elsewhere.bin");
  ASSERT_EQ(std::rename(set.VolumePath(1).c_str(), moved.c_str()), 0);
  // The volume after a renamed one is looked for beside the name typed, so
  // the prompt comes once more.
  ASSERT_GE(set.volumes.size(), 3u);
  hooks.nextVolumes = {set.Folder().Path("wrong.name"), moved, set.VolumePath(2)};
  EXPECT_EQ(run.ExtractFile(first), ExitCode::Success);
  EXPECT_TRUE(hooks.nextVolumes.empty());
  ExpectExtracted(run, SmallEntries);
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(MissingVolumeTest, OldNumberingNamesAreTriedWithoutAsking) {
  // A set marked as newly numbered whose files are named the old way.
  char name[] = "set.part1.m00";
  for (size_t i = 1; i < set.volumes.size(); i++) {
    ASSERT_EQ(std::rename(set.VolumePath(i).c_str(), set.Folder().Path(name).c_str()), 0);
    name[12]++;
  }
  EXPECT_EQ(run.ExtractFile(first), ExitCode::Success);
  ExpectExtracted(run, SmallEntries);
  EXPECT_FALSE(hooks.Logged("volume: "));
}

}  // namespace
