// The extraction run and the entry extraction over small archives made by
// the project's writer, some damaged on purpose, extracted into a
// temporary folder with scripted answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/extraction_run.h"
#include "archive/block_records.h"
#include "format/block_layout.h"
#include "format/file_attributes.h"
#include "fs/file_handle.h"
#include "fs/folder_scan.h"
#include "fs/folders.h"
#include "pack/lz_encoder.h"
#include "report/errors.h"
#include "report/messages.h"
#include "support/strings.h"
#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

struct ExtractionRunTest : ::testing::Test {
  ScriptedHooks hooks;
  ExtractionFixture run;
};

// A header field changed after the archive was written, with the header's
// CRC made whole again: the entry as an unusual, or damaged, archive holds
// it.
using HeaderChange = std::function<void(ArchiveFixture&, uint64_t)>;

void ChangeHeader(ArchiveFixture& fixture, uint64_t entry, const HeaderChange& change) {
  change(fixture, entry);
  fixture.FixHeaderCrc(entry);
}

// Ends `fixture` as an archive of the one entry `name`, whose header
// `change` alters; the entry's offset.
uint64_t OneChangedEntry(ArchiveFixture& fixture, const char* name, const std::string& data,
                         const HeaderChange& change) {
  const uint64_t entry = fixture.AddFile(name, data);
  fixture.End();
  ChangeHeader(fixture, entry, change);
  return entry;
}

void WrongDataCrc(ArchiveFixture& fixture, uint64_t entry) {
  fixture.Put32(entry + FileCrcOffset, 0x12345678);
}

TEST_F(ExtractionRunTest, FilesAndFoldersOfANonSolidArchive) {
  ArchiveFixture fixture;
  fixture.AddDirectory("docs");
  fixture.AddFile("docs\\a.txt", "alpha");
  fixture.AddFile("b.txt", "");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.extractedCount, 3u);
  EXPECT_EQ(run.Read("docs/a.txt"), "alpha");
  EXPECT_TRUE(run.Exists("b.txt"));
  EXPECT_EQ(run.Read("b.txt"), "");
  EXPECT_TRUE(hooks.Logged("file: Extracting docs\\a.txt"));
  EXPECT_TRUE(hooks.Errors().empty());

  // Again, into what now exists: the folder is kept, the files replaced.
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}, {ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(hooks.replaceQuestions.size(), 2u);
  EXPECT_EQ(run.Read("docs/a.txt"), "alpha");
}

TEST_F(ExtractionRunTest, TimesAndAttributes) {
  ArchiveFixture fixture;
  EntryInfo info = ArchiveFixture::Info("ro.txt");
  info.attributes = ReadOnlyAttribute | ArchiveAttribute;
  info.mtime.rest = 1234567;
  info.mtime.second = 9;
  ASSERT_TRUE(fixture.Writer().AddStoredFile(info, "x", 1));
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  FoundEntry found;
  ASSERT_TRUE(FindSingle(run.Path("ro.txt").c_str(), found));
  EXPECT_NE(found.attributes & ReadOnlyAttribute, 0u);
  EXPECT_EQ(found.mtime.year, 2021);
  EXPECT_EQ(found.mtime.second, 9u);
  EXPECT_EQ(found.mtime.rest, 1234567);
  SetAttributes(run.Path("ro.txt").c_str(), 0);
}

// Only the exact form of our temporary names is kept from the disk, and
// never silently: a name that merely begins like one is an ordinary file.
TEST_F(ExtractionRunTest, EntriesNamedLikeTemporaryFilesAreSkippedWithAWarning) {
  ArchiveFixture fixture;
  fixture.AddFile("__moq_setup.dat", "a");
  fixture.AddFile("__moq_.tmp", "b");
  fixture.AddFile("__moq_1x.tmp", "c");
  fixture.AddFile("__moq_12.tmp", "d");
  fixture.AddFile("dir\\__MOQ_7.TMP", "e");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Warning);
  EXPECT_EQ(run.Read("__moq_setup.dat"), "a");
  EXPECT_EQ(run.Read("__moq_.tmp"), "b");
  EXPECT_EQ(run.Read("__moq_1x.tmp"), "c");
  EXPECT_FALSE(run.Exists("__moq_12.tmp"));
  EXPECT_FALSE(run.Exists("dir/__MOQ_7.TMP"));
  EXPECT_EQ(hooks.Errors(), (std::vector<std::string>{
                                "Skipping __moq_12.tmp: the name is reserved for temporary files",
                                "Skipping dir\\__MOQ_7.TMP: the name is reserved for temporary files"}));
}

TEST_F(ExtractionRunTest, EmptyResultsAreAWarning) {
  ArchiveFixture empty;
  empty.End();
  EXPECT_EQ(run.Extract(empty), ExitCode::Warning);
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(ExtractionRunTest, ArchivesThatCannotBeRead) {
  EXPECT_EQ(run.ExtractFile(run.RawPath("missing.moq")), ExitCode::OpenError);
  EXPECT_EQ(hooks.Errors().back(), "Cannot open " + run.RawPath("missing.moq"));
  hooks.log.clear();
  run.WriteRaw("plain.moq", "no archive here");
  EXPECT_EQ(run.ExtractFile(run.RawPath("plain.moq")), ExitCode::Warning);
  run.WriteRaw("plain.exe", "no archive here");
  EXPECT_EQ(run.ExtractFile(run.RawPath("plain.exe")), ExitCode::Warning);  // the empty result
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(ExtractionRunTest, CrcErrorDeletesTheFileAndGoesOn) {
  ArchiveFixture fixture;
  const uint64_t bad = fixture.AddFile("bad.txt", "damaged");
  fixture.AddFile("good.txt", "fine");
  fixture.End();
  ChangeHeader(fixture, bad, WrongDataCrc);
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"CRC failed in bad.txt"});
  EXPECT_FALSE(run.Exists("bad.txt"));
  EXPECT_EQ(run.Read("good.txt"), "fine");
}

TEST_F(ExtractionRunTest, TestCommandChecksAndWritesNothing) {
  ArchiveFixture fixture;
  fixture.AddDirectory("d");
  const uint64_t bad = fixture.AddFile("d\\bad.txt", "damaged");
  fixture.AddFile("good.txt", "fine");
  fixture.End();
  ChangeHeader(fixture, bad, WrongDataCrc);
  run.command = RunCommand::Test;
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  EXPECT_EQ(run.extractedCount, 3u);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"CRC failed in d\\bad.txt"});
  EXPECT_FALSE(run.Exists("d"));
  EXPECT_FALSE(run.Exists("good.txt"));
}

// Header fields changed (with a valid header CRC) and what the run makes of
// the entry.
TEST_F(ExtractionRunTest, EntriesTheRunDoesNotExtract) {
  struct Case {
    const char* what;
    HeaderChange change;
    const char* error;  // "" for none
    bool progressLine;
  };
  const Case cases[] = {
      {.what = "unknown version",
       .change =
           [](ArchiveFixture& f, uint64_t at) {
             f.Put8(at + UnpVerOffset, 20);
             f.Put8(at + MethodOffset, '3');
           },
       .error = "Unknown method in e.txt",
       .progressLine = true},
      {.what = "volume label",
       .change = [](ArchiveFixture& f, uint64_t at) { f.Put32(at + FileAttrOffset, VolumeLabelAttribute); },
       .error = "",
       .progressLine = false},
      {.what = "older file version",
       .change =
           [](ArchiveFixture& f, uint64_t at) {
             f.Put16(at + FlagsOffset, LongBlockFlag | ExtendedTimeFlag | FileVersionFlag);
           },
       .error = "",
       .progressLine = false},
      {.what = "data in an earlier volume",
       .change =
           [](ArchiveFixture& f, uint64_t at) {
             f.Put16(at + FlagsOffset, LongBlockFlag | ExtendedTimeFlag | SplitBeforeFlag);
           },
       .error = "",
       .progressLine = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hooks.log.clear();
    ArchiveFixture fixture;
    OneChangedEntry(fixture, "e.txt", "data", c.change);
    // Nothing extracted: the empty result's warning in every case.
    EXPECT_EQ(run.Extract(fixture), ExitCode::Warning);
    EXPECT_FALSE(run.Exists("e.txt"));
    EXPECT_EQ(hooks.Errors(),
              c.error[0] ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    EXPECT_EQ(hooks.Logged("file: Extracting e.txt"), c.progressLine);
  }
}

TEST_F(ExtractionRunTest, StoredEntryOfAnOldVersionIsExtracted) {
  ArchiveFixture fixture;
  OneChangedEntry(fixture, "old.txt", "stored long ago",
                  [](ArchiveFixture& f, uint64_t at) { f.Put8(at + UnpVerOffset, 20); });
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.Read("old.txt"), "stored long ago");
}

TEST_F(ExtractionRunTest, OtherSystemsAttributesAreReplaced) {
  ArchiveFixture fixture;
  OneChangedEntry(fixture, "unix.txt", "x", [](ArchiveFixture& f, uint64_t at) {
    f.Put8(at + HostOsOffset, 3);
    f.Put32(at + FileAttrOffset, 0x81A4 | ReadOnlyAttribute);  // a mode, not attributes
  });
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  FoundEntry found;
  ASSERT_TRUE(FindSingle(run.Path("unix.txt").c_str(), found));
  EXPECT_EQ(found.attributes & ReadOnlyAttribute, 0u);
}

TEST_F(ExtractionRunTest, NothingAfterAnAuthenticityBlock) {
  ArchiveFixture fixture;
  fixture.AddFile("before.txt", "1");
  fixture.AddSubBlock("AV", "signature");
  fixture.AddFile("after.txt", "2");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_TRUE(run.Exists("before.txt"));
  EXPECT_FALSE(run.Exists("after.txt"));
}

TEST_F(ExtractionRunTest, EncryptedEntries) {
  ArchiveFixture fixture;
  OneChangedEntry(fixture, "secret.txt", "0123456789abcdef", [](ArchiveFixture& f, uint64_t at) {
    f.Put16(at + FlagsOffset, LongBlockFlag | ExtendedTimeFlag | EncryptedFlag);
  });

  // The prompt cancelled: the archive ends, the code stays (then the
  // empty result warns).
  EXPECT_EQ(run.Extract(fixture), ExitCode::Warning);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Wrong password for secret.txt"});
  EXPECT_EQ(Interaction().errorCount, 2);
  EXPECT_TRUE(hooks.Logged("entry password: secret.txt"));

  // A password that does not fit: the data fails its CRC, nothing is left.
  hooks.log.clear();
  Interaction().cancelState = CancelState::Running;
  hooks.passwords = {"wrong"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  EXPECT_EQ(hooks.Errors(),
            std::vector<std::string>{"CRC failed in the encrypted file secret.txt (wrong password ?)"});
  EXPECT_FALSE(run.Exists("secret.txt"));
}

TEST_F(ExtractionRunTest, FileBlockedByAFolderOfItsName) {
  ArchiveFixture fixture;
  fixture.AddFile("taken", "data");
  fixture.AddFile("next.txt", "more");
  fixture.End();
  run.MakeFolder("taken");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  ASSERT_EQ(hooks.replaceQuestions.size(), 1u);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Cannot create " + run.DestName("taken")});
  EXPECT_EQ(run.Read("next.txt"), "more");
}

TEST_F(ExtractionRunTest, FolderBlockedByAFileOfItsName) {
  ArchiveFixture fixture;
  fixture.AddDirectory("dir");
  fixture.End();
  run.WriteRaw("out/dir", "a file");
  hooks.replaceAnswers = {{ReplaceDecision::Keep, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Cannot create folder " + run.DestName("dir")});
  hooks.log.clear();
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(run.Path("dir").c_str())));
}

TEST_F(ExtractionRunTest, SkippedAnswerAndMasks) {
  ArchiveFixture fixture;
  fixture.AddFile("keep.txt", "new");
  fixture.AddFile("sub\\a.txt", "a");
  fixture.AddFile("sub\\b.dat", "b");
  fixture.End();
  run.WriteRaw("out/keep.txt", "old");
  hooks.replaceAnswers = {{ReplaceDecision::Keep, ""}};
  run.masks = {"*.txt"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.Read("keep.txt"), "old");
  EXPECT_TRUE(run.Exists("sub/a.txt"));
  EXPECT_FALSE(run.Exists("sub/b.dat"));
  EXPECT_TRUE(hooks.Errors().empty());
}

// In a solid archive every entry passes through the decoder: one that is
// not wanted, or cannot be created, is decoded without being written.
TEST_F(ExtractionRunTest, SolidArchiveDecodesWhatItDoesNotWrite) {
  ArchiveFixture fixture("", true);
  fixture.AddFile("one.txt", "1");
  fixture.AddFile("two.txt", "2");
  fixture.AddFile("three.txt", "3");
  fixture.End();
  run.MakeFolder("two.txt");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_EQ(run.Read("three.txt"), "3");
  EXPECT_EQ(run.extractedCount, 2u);

  hooks.log.clear();
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  run.masks = {"three.txt"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_TRUE(hooks.Logged("file: Skipping one.txt"));
  EXPECT_TRUE(hooks.Logged("file: Extracting three.txt"));
}

// The same with packed entries whose matches reach back into the entries
// before them: an entry that cannot be written must still be decoded, or the
// next one comes out wrong.
TEST_F(ExtractionRunTest, SolidPackedEntriesStayInStep) {
  std::string text;
  for (int i = 0; text.size() < 60000; i++) text += "entry line " + std::to_string(i * 7919 % 1000) + "\n";
  const std::string contents[3] = {text + "one", "two" + text.substr(100), text.substr(50) + "three"};
  const char* const names[3] = {"one.txt", "two.txt", "three.txt"};
  ArchiveFixture fixture("", true);
  LzEncoder encoder(3);
  for (int i = 0; i < 3; i++) fixture.AddPackedFile(encoder, names[i], contents[i], i > 0);
  fixture.End();

  run.MakeFolder("two.txt");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_EQ(run.Read("one.txt"), contents[0]);
  EXPECT_EQ(run.Read("three.txt"), contents[2]);

  hooks.log.clear();
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  run.masks = {"three.txt"};
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.Read("three.txt"), contents[2]);
  EXPECT_TRUE(hooks.Logged("file: Skipping two.txt"));
  EXPECT_TRUE(hooks.Errors().empty());
}

TEST_F(ExtractionRunTest, CancelAtTheProgressLineEndsTheArchive) {
  ArchiveFixture fixture;
  fixture.AddFile("a.txt", "a");
  fixture.AddFile("b.txt", "b");
  fixture.End();
  hooks.onPump = [] { Interaction().cancelState = CancelState::Cancelled; };
  EXPECT_EQ(run.Extract(fixture), ExitCode::Warning);
  EXPECT_FALSE(run.Exists("a.txt"));
  EXPECT_FALSE(run.Exists("b.txt"));
}

TEST_F(ExtractionRunTest, InstallerModuleExtractsLikeAPlainArchive) {
  ArchiveFixture fixture(std::string(30000, 'S'));
  fixture.AddFile("setup.ini", "[setup]");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.Read("setup.ini"), "[setup]");
}

// Names in the destination that a replacement left behind.
bool LeftoverTemporaryFiles(const ExtractionFixture& run) {
  DirectoryScan scan;
  const std::string mask = run.Path("__moq_*");
  scan.SetMask(mask.c_str());
  FoundEntry found;
  return scan.Next(found);
}

// A file the entry was to replace survives every way the entry can fail;
// the temporary file the entry was written to goes.
TEST_F(ExtractionRunTest, FailedEntryKeepsTheFileItWasToReplace) {
  struct Case {
    const char* what;
    std::function<void(ArchiveFixture&, uint64_t)> damage;
    ExitCode code;
  };
  const Case cases[] = {
      {.what = "CRC",
       .damage = [](ArchiveFixture& f, uint64_t at) { ChangeHeader(f, at, WrongDataCrc); },
       .code = ExitCode::CrcError},
      {.what = "cut short",
       .damage = [](ArchiveFixture& f, uint64_t) { f.Truncate(f.Size() - 40); },
       .code = ExitCode::CrcError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.WriteRaw("out/keep.txt", "old content");
    ASSERT_TRUE(SetAttributes(run.Path("keep.txt").c_str(), ReadOnlyAttribute));
    ArchiveFixture fixture;
    const uint64_t entry = fixture.AddFile("keep.txt", std::string(64, 'n'));
    fixture.End();
    c.damage(fixture, entry);
    hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
    EXPECT_EQ(run.Extract(fixture), c.code);
    EXPECT_EQ(run.Read("keep.txt"), "old content");
    EXPECT_NE(GetAttributes(run.Path("keep.txt").c_str()) & ReadOnlyAttribute, 0u);
    EXPECT_FALSE(LeftoverTemporaryFiles(run));
    ClearAttributes(run.Path("keep.txt").c_str());
  }
}

// Looks at the destination at every write of a file's data, with the file
// being written.
class WatchWrites final : public FileFaults {
public:
  explicit WatchWrites(std::function<void(const FileHandle&)> look) : look_(std::move(look)) {
    previous_ = SetFileFaults(this);
  }
  ~WatchWrites() override { SetFileFaults(previous_); }
  int64_t FailWriteAfter(const FileHandle& file, uint32_t) override {
    look_(file);
    return -1;
  }

private:
  std::function<void(const FileHandle&)> look_;
  FileFaults* previous_;
};

// While a file is being written its name holds nothing, or the old file
// whole: a run that dies halfway leaves no part of a file under a name.
TEST_F(ExtractionRunTest, AFileTakesItsNameOnlyWhenComplete) {
  run.WriteRaw("out/old.txt", "old content");
  ArchiveFixture fixture;
  fixture.AddFile("new.bin", std::string(100000, 'n'));
  fixture.AddFile("old.txt", std::string(100000, 'o'));
  fixture.End();
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  int writes = 0;
  WatchWrites watch([&](const FileHandle& file) {
    writes++;
    const bool writingNew = std::string(file.narrowName).find("new.bin") != std::string::npos ||
                            std::string(file.targetName).find("new.bin") != std::string::npos;
    if (writingNew)
      EXPECT_FALSE(run.Exists("new.bin")) << "at write " << writes;
    else
      EXPECT_EQ(run.Read("old.txt"), "old content") << "at write " << writes;
  });
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_GE(writes, 4);
  EXPECT_TRUE(run.Read("new.bin") == std::string(100000, 'n'));
  EXPECT_TRUE(run.Read("old.txt") == std::string(100000, 'o'));
  EXPECT_FALSE(LeftoverTemporaryFiles(run));
}

// A stored entry whose header declares more than its data holds: the CRC
// matches the bytes there are, the size does not.
TEST_F(ExtractionRunTest, SizeMismatchIsAnError) {
  ArchiveFixture fixture;
  const uint64_t entry = OneChangedEntry(fixture, "long.txt", "sixteen bytes!!!", [](ArchiveFixture& f, uint64_t at) {
    f.Put32(at + UnpSizeOffset, 30000);
  });
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"CRC failed in long.txt"});
  EXPECT_FALSE(run.Exists("long.txt"));
  run.command = RunCommand::Test;
  EXPECT_EQ(run.Extract(fixture), ExitCode::CrcError);

  // An unknown size is no mismatch: the data ends where it ends.
  ChangeHeader(fixture, entry, [](ArchiveFixture& f, uint64_t at) { f.Put32(at + UnpSizeOffset, UnknownUnpSize); });
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  run.command = RunCommand::Extract;
  EXPECT_EQ(run.Extract(fixture), ExitCode::Success);
  EXPECT_EQ(run.Read("long.txt"), "sixteen bytes!!!");
}

}  // namespace
