/*
 * Exercises FileHandle: opening and creating with and without reports, reading, writing, seeking,
 * sizing, setting times, the registry that CloseAllFiles walks, and the fatal ends of read, write
 * and close errors. Faults are injected through SetFileFaults, which returns the previous
 * FileFaults object so it can be put back later. ScriptedHooks records reports and retry questions
 * in its log and answers the questions from retryAnswers. Death tests run the failing code in a
 * child process and match its exit code and message.
 */
#include "fs/file_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fs/folder_scan.h"
#include "report/errors.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

class FileHandleTest : public ::testing::Test {
protected:
  // Errors() is shared state that several tests check for ExitCode::Success, so each test starts
  // from a reset.
  void SetUp() override { ResetErrors(); }

  ScriptedHooks hooks;
  TempDir dir;
};

// Write failures on demand: the n-th write (counting from 1) puts down
// `partial` bytes and fails.
class FailingWrites : public FileFaults {
public:
  // Installs itself on construction and restores the previous faults when destroyed, so the faults
  // last exactly as long as the object.
  FailingWrites(std::vector<int> failing, uint32_t partial) : failing_(failing), partial_(partial) {
    previous_ = SetFileFaults(this);
  }
  ~FailingWrites() override { SetFileFaults(previous_); }
  // Every write is counted. With failing {2, 3, 4}, writes 2, 3 and 4 each put down partial bytes
  // and fail. Every other write gets -1 and goes through.
  int64_t FailWriteAfter(const FileHandle&, uint32_t) override {
    writes++;
    for (int n : failing_) {
      if (n == writes) return partial_;
    }
    return -1;
  }
  int writes = 0;

private:
  std::vector<int> failing_;
  uint32_t partial_;
  FileFaults* previous_;
};

// Open fails without any report. OpenOrReport reports "Cannot open" yet leaves the exit code at
// Success, unlike CreateOrReport below.
TEST_F(FileHandleTest, OpenOfAMissingFileFailsQuietlyAndOpenOrReportTells) {
  std::string missing = dir.Path("missing.txt");
  FileHandle file;
  EXPECT_FALSE(file.Open(missing.c_str()));
  EXPECT_TRUE(hooks.log.empty());
  EXPECT_FALSE(file.OpenOrReport(missing.c_str()));
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Cannot open " + missing});
  EXPECT_EQ(Errors().code, ExitCode::Success);
  EXPECT_FALSE(file.created);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileHandleTest, CreateOrReportRaisesTheCreateError) {
  std::string bad = dir.Path("no_such_folder\\x.bin");
  FileHandle file;
  EXPECT_FALSE(file.CreateOrReport(bad.c_str()));
  EXPECT_EQ(Errors().code, ExitCode::CreateError);
  EXPECT_EQ(hooks.Errors(), std::vector<std::string>{"Cannot create " + bad});
  // created is set by the attempt itself, so it is true even though creation failed.
  EXPECT_TRUE(file.created);
}

TEST_F(FileHandleTest, OpeningAFolderFails) {
  FileHandle file;
  EXPECT_FALSE(file.Open(dir.Root().c_str()));
}

TEST_F(FileHandleTest, WritesReadsAndKeepsItsNames) {
  std::string path = dir.Path("data.bin");
  std::u16string wide(path.begin(), path.end());
  {
    FileHandle file;
    // The NamePair form carries both the narrow and the wide name, and the handle keeps both
    // exactly as given.
    ASSERT_TRUE(file.Create(NamePair(path.c_str(), wide.c_str())));
    EXPECT_TRUE(file.created);
    EXPECT_STREQ(file.narrowName, path.c_str());
    EXPECT_EQ(std::u16string(file.wideName), wide);
    file.Write("hello world", 11);
    EXPECT_EQ(file.Tell(), 11);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.timesClosed, 1u);
    // Closing again is harmless and still counts.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.timesClosed, 2u);
  }
  FileHandle file;
  ASSERT_TRUE(file.Open(path.c_str()));
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "hello world");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
  EXPECT_TRUE(file.Seek(6, SeekOrigin::Begin));
  EXPECT_EQ(file.ReadByte(), 'w');
  EXPECT_EQ(file.GetLength(), 11);
  EXPECT_EQ(file.Tell(), 7);  // GetLength puts the position back
}

// The destructor of an unclosed handle removes a file it created, together with its partial
// content. It leaves an opened file as it was, even one opened with the second argument true.
TEST_F(FileHandleTest, DestroyingAnUnclosedHandleDeletesOnlyACreatedFile) {
  dir.Write("existing.txt", "keep");
  {
    FileHandle created, opened;
    ASSERT_TRUE(created.Create(dir.Path("new.bin").c_str()));
    created.Write("partial", 7);
    ASSERT_TRUE(opened.Open(dir.Path("existing.txt").c_str(), true));
  }
  EXPECT_FALSE(dir.Exists("new.bin"));
  EXPECT_EQ(dir.Read("existing.txt"), "keep");
}

TEST_F(FileHandleTest, SeeksWithNegativeOffsetsFromTheEndAndTheCurrentPosition) {
  dir.Write("hundred.bin", std::string(100, 'h'));
  FileHandle file;
  ASSERT_TRUE(file.Open(dir.Path("hundred.bin").c_str()));
  EXPECT_TRUE(file.Seek(-10, SeekOrigin::End));
  EXPECT_EQ(file.Tell(), 90);
  EXPECT_TRUE(file.Seek(-30, SeekOrigin::Current));
  EXPECT_EQ(file.Tell(), 60);
  EXPECT_TRUE(file.Seek(5, SeekOrigin::Current));
  EXPECT_EQ(file.Tell(), 65);
  EXPECT_TRUE(file.Seek(0x123456789LL, SeekOrigin::Begin));  // past 4 GiB: both halves travel
  EXPECT_EQ(file.Tell(), 0x123456789LL);
  file.reportErrors = false;
  // The file is 100 bytes, so 200 back from the end lies before the start and fails. reportErrors
  // is off, so the failure shows only in the result.
  EXPECT_FALSE(file.Seek(-200, SeekOrigin::End));
}

// On a handle that holds no file, Seek and SeekOrFail return true, with no position to move.
TEST_F(FileHandleTest, SeekOnAClosedHandleSucceedsAndDoesNothing) {
  FileHandle file;
  EXPECT_TRUE(file.Seek(10, SeekOrigin::Begin));
  EXPECT_TRUE(file.Seek(-10, SeekOrigin::End));
  EXPECT_TRUE(file.SeekOrFail(-10, SeekOrigin::Current));
}

// Growing to 5000 and then shrinking to 2 keeps only the first two bytes written, "ab" of "abc".
// Each call puts the position back to 0.
TEST_F(FileHandleTest, SetSizeAndRewindGivesTheFinalLength) {
  FileHandle file;
  ASSERT_TRUE(file.Create(dir.Path("sized.bin").c_str()));
  file.SetSizeAndRewind(5000);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.GetLength(), 5000);
  file.Write("abc", 3);
  file.SetSizeAndRewind(2);
  EXPECT_EQ(file.GetLength(), 2);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.Read("sized.bin"), "ab");
}

// retryAnswers holds one yes per failing write, so the log must end with one retry question per
// failure. The file must still contain each buffer exactly once, whether the failing write put
// down 5, 0 or 9 bytes.
TEST_F(FileHandleTest, RetriedWriteLeavesTheBufferWrittenExactlyOnce) {
  struct Case {
    uint32_t partial;  // bytes the failing write puts down
    std::vector<int> failing;
  };
  const Case cases[] = {{5, {2}}, {0, {2}}, {9, {2, 3, 4}}};
  for (const Case& c : cases) {
    hooks.retryAnswers = std::deque<bool>(c.failing.size(), true);
    hooks.log.clear();
    FailingWrites faults(c.failing, c.partial);
    FileHandle file;
    ASSERT_TRUE(file.Create(dir.Path("retry.bin").c_str()));
    file.Write("head:", 5);
    file.Write("0123456789abcdef", 16);
    file.Write(":tail", 5);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(dir.Read("retry.bin"), "head:0123456789abcdef:tail") << "partial " << c.partial;
    EXPECT_EQ(hooks.log.size(), c.failing.size());
    EXPECT_EQ(hooks.log[0], "retry: Error: Write error in the file " + dir.Path("retry.bin") +
                                ". Probably the disk is full");
  }
}

// With reportErrors off, a failed write asks no retry question and leaves the exit code at
// Success.
TEST_F(FileHandleTest, FailedWriteWithoutReportingEndsSilently) {
  FailingWrites faults({1}, 3);
  FileHandle file;
  ASSERT_TRUE(file.Create(dir.Path("quiet.bin").c_str()));
  file.reportErrors = false;
  file.Write("abcdef", 6);
  EXPECT_TRUE(hooks.log.empty());
  EXPECT_EQ(Errors().code, ExitCode::Success);
}

TEST_F(FileHandleTest, ReadFailureWithoutReportingGivesMinusOne) {
  class FailingReads : public FileFaults {
    bool FailRead(const FileHandle&) override { return true; }
  } faults;
  dir.Write("r.bin", "abc");
  FileHandle file;
  ASSERT_TRUE(file.Open(dir.Path("r.bin").c_str()));
  // The faults object is local to this test, so the previous one is put back before it goes out of
  // scope.
  FileFaults* previous = SetFileFaults(&faults);
  file.reportErrors = false;
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
  // A failed ReadByte gives 0, so its result alone cannot tell a failure from a zero byte.
  EXPECT_EQ(file.ReadByte(), 0);
  SetFileFaults(previous);
}

// The first SetTimes argument is the write time and the third the access time. A null pointer or
// an ArchiveTime left at year 0 leaves that time alone. So write ends as later and access stays
// early, rest included.
TEST_F(FileHandleTest, SetTimesChangesOnlyThePresentTimes) {
  std::string path = dir.Path("timed.bin");
  FileHandle file;
  ASSERT_TRUE(file.Create(path.c_str()));
  ArchiveTime early{2001, 2, 3, 4, 5, 6, 1234567};
  ArchiveTime later{2011, 12, 13, 14, 15, 16, 0};
  file.SetTimes(&early, nullptr, &early);
  ArchiveTime absent;  // year 0
  file.SetTimes(&later, &absent, nullptr);
  ASSERT_TRUE(file.Close());

  FoundEntry found;
  ASSERT_TRUE(FindSingle(path.c_str(), found));
  FileTime expectedWrite = 0, expectedAccess = 0;
  ASSERT_TRUE(ArchiveTimeToFileTime(later, expectedWrite));
  ASSERT_TRUE(ArchiveTimeToFileTime(early, expectedAccess));
  EXPECT_EQ(found.rawWrite, expectedWrite);
  EXPECT_EQ(found.rawAccess, expectedAccess);
}

// One handle more than RegistrySlots is opened. The last one gets no slot, stays open through
// CloseAllFiles and can still read.
TEST_F(FileHandleTest, AHandleBeyondTheRegistryWorksButIsNotClosedByCloseAll) {
  dir.Write("shared.txt", "abc");
  std::string path = dir.Path("shared.txt");
  std::vector<std::unique_ptr<FileHandle>> files;
  for (uint32_t i = 0; i <= FileHandle::RegistrySlots; i++) {
    files.push_back(std::make_unique<FileHandle>());
    ASSERT_TRUE(files.back()->Open(path.c_str())) << i;
  }
  FileHandle& untracked = *files.back();
  EXPECT_TRUE(FileHandle::CloseAllFiles());
  for (uint32_t i = 0; i < FileHandle::RegistrySlots; i++) EXPECT_FALSE(files[i]->IsOpen());
  ASSERT_TRUE(untracked.IsOpen());
  char buffer[3];
  EXPECT_EQ(untracked.Read(buffer, 3), 3);
  // A freed slot is taken again by the next handle.
  FileHandle next;
  ASSERT_TRUE(next.Open(path.c_str()));
  EXPECT_TRUE(FileHandle::CloseAllFiles());
  EXPECT_FALSE(next.IsOpen());
}

// CloseAllFiles closes the registered handles, deletes the file that was created, keeps the one
// that was opened, and leaves input with reportErrors off.
TEST_F(FileHandleTest, CloseAllDeletesCreatedFilesAndKeepsOpenedOnes) {
  dir.Write("in.txt", "in");
  FileHandle input, output;
  ASSERT_TRUE(input.Open(dir.Path("in.txt").c_str()));
  ASSERT_TRUE(output.Create(dir.Path("out.txt").c_str()));
  EXPECT_TRUE(FileHandle::CloseAllFiles());
  EXPECT_FALSE(input.IsOpen());
  EXPECT_FALSE(output.IsOpen());
  EXPECT_FALSE(input.reportErrors);
  EXPECT_TRUE(dir.Exists("in.txt"));
  EXPECT_FALSE(dir.Exists("out.txt"));
}

// A handle holding no file and a handle on a created regular file both report that they are no
// device.
TEST_F(FileHandleTest, PlainFileIsNoDevice) {
  FileHandle file;
  EXPECT_FALSE(file.IsCharDeviceOrPipe());
  ASSERT_TRUE(file.Create(dir.Path("plain.bin").c_str()));
  EXPECT_FALSE(file.IsCharDeviceOrPipe());
}

// The fatal ends of file errors, each in a child process.
void WriteAndCancelAtTheSecondRetry(const std::string& path) {
  ScriptedHooks hooks;
  hooks.echo = true;
  // The first retry is accepted and the second refused. Writes 1 and 2 both fail after 2 bytes, so
  // the refusal ends the process.
  hooks.retryAnswers = {true, false};
  ResetErrors();
  FailingWrites faults({1, 2}, 2);
  FileHandle file;
  file.Create(path.c_str());
  file.Write("abcdef", 6);
}

TEST(FileHandleDeathTest, WriteCancelledAtTheRetryQuestionEndsWithCodeFiveAndNoFileLeft) {
  TempDir dir("moq_write_cancel");
  std::string path = dir.Path("out.bin");
  EXPECT_EXIT(WriteAndCancelAtTheSecondRetry(path), ::testing::ExitedWithCode(5),
              "error: Write error in the file .*out.bin. Probably the disk is full");
  EXPECT_FALSE(dir.Exists("out.bin"));
}

class ReadOrCloseFaults : public FileFaults {
public:
  // With read true only reads fail; with false only closes fail.
  explicit ReadOrCloseFaults(bool read) : read_(read) {}
  bool FailRead(const FileHandle&) override { return read_; }
  bool FailClose(const FileHandle&) override { return !read_; }

private:
  bool read_;
};

void ReadAndClose(const std::string& path, bool failRead) {
  ScriptedHooks hooks;
  hooks.echo = true;
  ResetErrors();
  ReadOrCloseFaults faults(failRead);
  SetFileFaults(&faults);
  FileHandle file;
  file.Open(path.c_str());
  char buffer[4];
  file.Read(buffer, 4);
  file.Close();
}

TEST(FileHandleDeathTest, ReadAndCloseFailuresAreFatal) {
  TempDir dir("moq_read_close_fail");
  dir.Write("in.bin", "data");
  std::string path = dir.Path("in.bin");
  EXPECT_EXIT(ReadAndClose(path, true), ::testing::ExitedWithCode(2),
              "error: Read error in the file .*in.bin");
  EXPECT_EXIT(ReadAndClose(path, false), ::testing::ExitedWithCode(2), "error: File close error");
  EXPECT_EQ(dir.Read("in.bin"), "data");
}

}  // namespace
