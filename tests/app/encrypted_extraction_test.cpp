// Extraction of archives whose entries, or also whose headers, are
// encrypted: round trips through the writer, wrong passwords and cancelled
// password questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/errors.h"
#include "app/extraction_run.h"
#include "pack/lz_encoder.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"

namespace {

// The password every successful run scripts; the wrong-password tests answer "not it" instead.
const char* const Password = "correct horse";

// The salt is a fixed run 0xA0, 0xA1, … rather than random, so every fixture built with the same
// settings gets the same salt; the counter is a uint8_t, so SaltSize must stay below 256 for the
// loop to end.
ArchiveSettings Encrypted(bool headers, bool solid = false) {
  ArchiveSettings settings;
  settings.solid = solid;
  settings.password = Password;
  settings.encryptHeaders = headers;
  for (uint8_t i = 0; i < SaltSize; i++) settings.salt[i] = uint8_t(0xA0 + i);
  return settings;
}

std::string Text(size_t size, int seed) {
  std::string text;
  for (int i = 0; text.size() < size; i++) text += "line " + std::to_string((i * 7919 + seed) % 1000) + "\n";
  text.resize(size);
  return text;
}

// A null encoder stores the entry as it is, and then the solid flag is ignored.
void AddEntry(ArchiveFixture& fixture, LzEncoder* encoder, const std::string& name, const std::string& data,
              bool solid) {
  if (encoder == nullptr)
    fixture.AddFile(name, data);
  else
    fixture.AddPackedFile(*encoder, name, data, solid);
}

// Counts matching lines, not occurrences: a line holding the text twice adds one.
int CountLogged(const ScriptedHooks& hooks, const std::string& text) {
  int n = 0;
  for (const std::string& line : hooks.log) n += line.find(text) != std::string::npos;
  return n;
}

// Shared by the TEST_F tests below; a test that extracts several times reuses the same hooks, so
// its log keeps growing unless cleared.
struct EncryptedExtractionTest : ::testing::Test {
  ScriptedHooks hooks;
  ExtractionFixture run;
};

// Sizes around the cipher block: empty, one whole block, and a rest.
TEST(EncryptedExtraction, RoundTripsStoredAndPackedSolidAndNotWithAndWithoutHeaders) {
  const std::string contents[3] = {"", Text(16, 1), Text(70000, 2)};
  const char* const names[3] = {"empty.txt", "dir\\block.txt", "dir\\long.txt"};
  // Eight archives: each mix of encrypted headers, solid and packed.
  for (int headers = 0; headers < 2; headers++) {
    for (int solid = 0; solid < 2; solid++) {
      for (int packed = 0; packed < 2; packed++) {
        SCOPED_TRACE("headers " + std::to_string(headers) + " solid " + std::to_string(solid) + " packed " +
                     std::to_string(packed));
        ArchiveFixture fixture(Encrypted(headers, solid));
        fixture.AddDirectory("dir");
        LzEncoder encoder(3);
        // Only entries after the first are marked solid, so the first still starts a fresh stream.
        for (int i = 0; i < 3; i++) AddEntry(fixture, packed ? &encoder : nullptr, names[i], contents[i], solid && i > 0);
        fixture.End();

        // Fresh hooks and a fresh destination for each combination, so the password count below
        // covers this archive alone.
        ScriptedHooks hooks;
        ExtractionFixture run;
        hooks.passwords = {Password};
        EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
        EXPECT_EQ(run.Read("empty.txt"), contents[0]);
        EXPECT_EQ(run.Read("dir/block.txt"), contents[1]);
        EXPECT_EQ(run.Read("dir/long.txt"), contents[2]);
        EXPECT_TRUE(hooks.Errors().empty());
        // Asked once: for the headers, or for the first entry.
        EXPECT_EQ(CountLogged(hooks, "password: "), 1);
        // With encrypted headers the question names the archive's path; otherwise it names the
        // first entry, empty.txt.
        EXPECT_TRUE(hooks.Logged(headers ? "headers password: " + run.dir.Path("archive.moq") : "entry password: empty.txt"));
      }
    }
  }
}

TEST_F(EncryptedExtractionTest, WrongEntryPasswordLeavesNoFile) {
  ArchiveFixture fixture(Encrypted(false));
  fixture.AddFile("a.txt", Text(5000, 3));
  fixture.AddFile("b.txt", "short");
  fixture.End();
  hooks.passwords = {"not it"};
  // A wrong key fails both entries' CRC checks, each reported on its own, and neither output file
  // is kept.
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  EXPECT_TRUE(hooks.Logged("error: CRC failed in the encrypted file a.txt (wrong password ?)"));
  EXPECT_TRUE(hooks.Logged("error: CRC failed in the encrypted file b.txt (wrong password ?)"));
  EXPECT_FALSE(run.Exists("a.txt"));
  EXPECT_FALSE(run.Exists("b.txt"));
}

TEST_F(EncryptedExtractionTest, WrongHeaderPasswordNamesTheArchive) {
  ArchiveFixture fixture(Encrypted(true));
  fixture.AddFile("a.txt", "alpha");
  fixture.End();
  hooks.passwords = {"not it"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  const std::string expected =
      "CRC failed in the encrypted file " + run.dir.Path("archive.moq") + " (wrong password ?)";
  // Exactly one error: the headers cannot be read, so no entry is reached to report on.
  ASSERT_EQ(hooks.Errors().size(), 1u);
  EXPECT_EQ(hooks.Errors()[0], expected);
  EXPECT_FALSE(run.Exists("a.txt"));
}

// With encrypted headers every block starts with its salt. A cut right
// before one is an archive without an end block; a cut inside one is an
// archive cut short, whatever the entries before it gave.
TEST(EncryptedExtraction, CutInsideAHeaderSaltIsAnUnexpectedEnd) {
  struct Case {
    uint64_t saltBytes;
    ExitCode code;
    std::vector<std::string> errors;
  };
  // Zero bytes is a clean cut before the next block; one byte and SaltSize - 1 bytes fall inside
  // the salt.
  const Case cases[] = {
      {.saltBytes = 0, .code = ExitCode::Success, .errors = {}},
      {.saltBytes = 1, .code = ExitCode::Warning, .errors = {"Unexpected end of archive"}},
      {.saltBytes = SaltSize - 1, .code = ExitCode::Warning, .errors = {"Unexpected end of archive"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saltBytes);
    ArchiveFixture fixture(Encrypted(true));
    fixture.AddFile("a.txt", "alpha");
    // The offset where b.txt's block, and so its salt, begins.
    const uint64_t next = fixture.AddFile("b.txt", "beta");
    fixture.End();
    fixture.Truncate(next + c.saltBytes);
    ScriptedHooks hooks;
    ExtractionFixture run;
    hooks.passwords = {Password};
    EXPECT_EQ(run.Extract(fixture), c.code);
    EXPECT_EQ(hooks.Errors(), c.errors);
    // The entry before the cut is extracted in every case.
    EXPECT_EQ(run.Read("a.txt"), "alpha");
  }
}

// No password is scripted here, and the run is expected to end with the cancel state set.
TEST_F(EncryptedExtractionTest, CancelledEntryPasswordEndsTheArchive) {
  ArchiveFixture fixture(Encrypted(false));
  fixture.AddFile("a.txt", "alpha");
  fixture.AddFile("b.txt", "beta");
  fixture.End();
  // Nothing was extracted: a warning.
  EXPECT_EQ(run.Extract(fixture), ExitCode::Warning);
  EXPECT_TRUE(hooks.Logged("error: Wrong password for a.txt"));
  // Asked only for the first entry; b.txt is never asked about.
  EXPECT_EQ(CountLogged(hooks, "entry password: "), 1);
  EXPECT_FALSE(run.Exists("a.txt"));
  EXPECT_FALSE(run.Exists("b.txt"));
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);
}

// Without anybody to ask, an entry and an archive with encrypted headers
// end alike: the message says what is missing, and the code is the open
// error, as nothing of either can be opened.
TEST_F(EncryptedExtractionTest, NoOneToAskSaysThatAPasswordIsNeeded) {
  for (const bool headers : {false, true}) {
    SCOPED_TRACE(headers ? "encrypted headers" : "encrypted entry");
    // The fixture's hooks carry over from the previous iteration, so the log is cleared before
    // each one.
    hooks.log.clear();
    hooks.noOneToAsk = true;
    ArchiveFixture fixture(Encrypted(headers));
    fixture.AddFile("a.txt", "alpha");
    fixture.End();
    EXPECT_EQ(run.Extract(fixture), ExitCode::OpenError);
    const std::string named = headers ? run.dir.Path("archive.moq") : "a.txt";
    EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"A password is needed for " + named});
    // Nobody was asked, so nothing was cancelled: the state stays Running.
    EXPECT_EQ(Interaction().cancelState, CancelState::Running);
    EXPECT_FALSE(run.Exists("a.txt"));
  }
}

TEST(EncryptedExtractionDeathTest, CancelledHeaderPasswordStopsWithUserBreak) {
  // The threadsafe style runs the statement in a fresh run of the test binary rather than a plain
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ArchiveFixture fixture(Encrypted(true));
  fixture.AddFile("a.txt", "alpha");
  fixture.End();
  // No password is scripted, and the header question's outcome must end the process with code 255;
  // its output is not checked.
  EXPECT_EXIT(
      {
        ScriptedHooks hooks;
        ExtractionFixture run;
        run.Extract(fixture);
      },
      testing::ExitedWithCode(255), "");
}

}  // namespace
