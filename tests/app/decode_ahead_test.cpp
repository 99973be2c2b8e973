// Decoding ahead on worker threads: which entries are planned into units,
// how many workers the memory allows, and that a run with workers gives the
// same files, log lines, questions and exit code as a run on one thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/decode_ahead.h"
#include "app/decode_plan.h"
#include "archive/archive_reader.h"
#include "format/block_layout.h"
#include "pack/lz_encoder.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "support/memory.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

// Text that packs, different for each seed.
std::string Text(int seed, size_t size) {
  std::string text;
  uint32_t state = 2463534242u + uint32_t(seed);
  while (text.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    text += "line " + std::to_string(state % 1000) + " of file " + std::to_string(seed) + "\n";
  }
  text.resize(size);
  return text;
}

std::vector<std::string> PlannedUnits(ArchiveFixture& fixture) {
  const std::string path = fixture.WriteFile();
  ArchiveReader walker;
  EXPECT_TRUE(walker.Open(NamePair(path.c_str(), nullptr)));
  EXPECT_TRUE(walker.ProbeArchive(true));
  DecodePlan plan;
  PlanDecodeAhead(NamePair(path.c_str(), nullptr), walker, plan);
  std::vector<std::string> units;
  for (int32_t u = 0; u < plan.units.count; u++) {
    std::string unit;
    for (int32_t k = 0; k < plan.units[u].count; k++) {
      const AheadEntry& entry = plan.entries[plan.units[u].first + k];
      unit += (k > 0 ? " " : "") + std::to_string(entry.unpSize) + (entry.solid ? "s" : "");
      EXPECT_EQ(entry.unit, u);
    }
    units.push_back(unit);
  }
  return units;
}

TEST(DecodePlanTest, UnitsStartAtEachFreshEntryAndSkipWhatNeverReachesTheDecoder) {
  ScriptedHooks hooks;
  ArchiveFixture fixture("", true);
  LzEncoder encoder(3);
  fixture.AddDirectory("docs");
  fixture.AddPackedFile(encoder, "a", Text(1, 100), false);
  fixture.AddPackedFile(encoder, "b", Text(2, 200), true);
  fixture.AddFile("stored", "kept as it is");
  fixture.AddPackedFile(encoder, "c", Text(3, 300), true);
  fixture.AddPackedFile(encoder, "d", Text(4, 400), false);
  fixture.AddPackedFile(encoder, "e", Text(5, 500), true);
  fixture.End();
  EXPECT_EQ(PlannedUnits(fixture), (std::vector<std::string>{"100 200s 300s", "400 500s"}));
  // The planning walk reports nothing of its own.
  EXPECT_TRUE(hooks.log.empty());
}

// The damaged header may have been a solid entry of the unit before it,
// which the run then decodes on its own: that unit cannot be decoded apart.
TEST(DecodePlanTest, PlanningEndsBeforeADamagedHeader) {
  ScriptedHooks hooks;
  ResetErrors();
  ArchiveFixture fixture;
  LzEncoder encoder(3);
  fixture.AddPackedFile(encoder, "a", Text(1, 100), false);
  fixture.AddPackedFile(encoder, "b", Text(2, 200), false);
  const uint64_t damaged = fixture.AddPackedFile(encoder, "c", Text(3, 300), false);
  fixture.AddPackedFile(encoder, "d", Text(4, 400), false);
  fixture.End();
  fixture.Put32(damaged + FileCrcOffset, 0x12345678);  // the header's CRC no longer fits
  EXPECT_EQ(PlannedUnits(fixture), (std::vector<std::string>{"100"}));
  EXPECT_TRUE(hooks.log.empty());
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST(DecodeAheadTest, WorkersAreBoundByThreadsAndMemory) {
  struct Case {
    int32_t threads;
    uint64_t largestModel;
    uint64_t available;
    int32_t workers;
  };
  const Case cases[] = {
      {1, 0, 64 * 1024 * MiB, 0},    // one thread decodes on its own
      {4, 0, 64 * 1024 * MiB, 4},    // plenty of memory
      {4, 0, 40 * MiB, 1},           // a window and buffers for one
      {4, 0, 20 * MiB, 0},           // not even that: the run alone
      {8, 256 * MiB, 1024 * MiB, 1},  // a large PPM model each
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAhead::WorkersFor(c.threads, c.largestModel, c.available), c.workers)
        << c.threads << " threads, " << c.available / MiB << " MiB";
  }
}

// What a run leaves behind: its exit code, everything it showed and asked,
// and the files.
struct RunResult {
  ExitCode code;
  std::vector<std::string> log;
  std::vector<std::string> files;

  bool operator==(const RunResult&) const = default;
};

// Many small entries and a few that span several output chunks, packed
// solid in groups and alone, with a stored one between. Packed once: each
// run damages its own copy.
const std::vector<uint8_t>& MixedArchive() {
  static const std::vector<uint8_t> bytes = [] {
    ArchiveFixture fixture("", true);
    LzEncoder encoder(3);
    for (int i = 0; i < 12; i++) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      const size_t size = i % 4 == 3 ? 5 * MiB : 3000 + 100 * i;
      fixture.AddPackedFile(encoder, name, Text(i, size), i % 3 != 0);
      if (i == 5) fixture.AddFile("stored.txt", "stored between");
    }
    fixture.End();
    return fixture.Bytes();
  }();
  return bytes;
}

using RunSetup = std::function<void(ArchiveFixture&, ExtractionFixture&, ScriptedHooks&)>;

RunResult RunWith(int32_t threads, const RunSetup& setup) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  run.threads = threads;
  ArchiveFixture fixture;
  fixture.Bytes() = MixedArchive();
  setup(fixture, run, hooks);
  RunResult result;
  result.code = run.Extract(fixture);
  // Each run has a folder of its own; the lines are compared without it.
  for (std::string line : hooks.log) {
    for (size_t at; (at = line.find(run.destPath)) != std::string::npos;)
      line.replace(at, run.destPath.size(), "<out>/");
    result.log.push_back(line);
  }
  for (int i = 0; i < 12; i++) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    result.files.push_back(run.Exists(name) ? name + ": " + std::to_string(run.Read(name).size()) + " " +
                                                  std::to_string(std::hash<std::string>()(run.Read(name)))
                                            : name + ": absent");
  }
  return result;
}

TEST(DecodeAheadTest, WorkersChangeNothingTheRunShows) {
  struct Case {
    const char* what;
    RunSetup setup;
  };
  const Case cases[] = {
      {"a whole archive", [](ArchiveFixture&, ExtractionFixture&, ScriptedHooks&) {}},
      {"a damaged entry",
       [](ArchiveFixture& fixture, ExtractionFixture&, ScriptedHooks&) {
         // A byte in the middle of the packed data, near the archive's middle.
         fixture.Put8(fixture.Size() / 2, fixture.Bytes()[fixture.Size() / 2] ^ 0x55);
       }},
      {"a refused replace",
       [](ArchiveFixture&, ExtractionFixture& run, ScriptedHooks& hooks) {
         run.dir.Write("out/f4.txt", "old");
         run.dir.Write("out/f7.txt", "old");
         hooks.replaceAnswers = {{ReplaceDecision::Keep, ""}, {ReplaceDecision::Replace, ""}};
       }},
      {"a cancel in the middle",
       [](ArchiveFixture&, ExtractionFixture&, ScriptedHooks& hooks) {
         hooks.onPump = [&hooks] {
           if (hooks.Logged("f6.txt")) Interaction().cancelState = CancelState::Cancelled;
         };
       }},
      {"a selection",
       [](ArchiveFixture&, ExtractionFixture& run, ScriptedHooks&) { run.masks = {"f1*", "f8.txt"}; }},
  };
  ASSERT_GT(DecodeAhead::WorkersFor(4, 0, MemoryAvailable()), 0) << "without workers this compares nothing";
  for (const Case& c : cases) {
    const RunResult alone = RunWith(1, c.setup);
    const RunResult ahead = RunWith(4, c.setup);
    EXPECT_EQ(alone.code, ahead.code) << c.what;
    EXPECT_EQ(alone.log, ahead.log) << c.what;
    EXPECT_EQ(alone.files, ahead.files) << c.what;
  }
}

}  // namespace
