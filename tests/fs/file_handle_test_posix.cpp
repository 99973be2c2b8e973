#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fs/file_handle.h"
#include "testlib/temp_dir.h"

namespace {

TEST(FileHandlePosixTest, CharacterDevicesAndFifosAreDevices) {
  FileHandle device;
  ASSERT_TRUE(device.Create("/dev/null"));
  EXPECT_TRUE(device.IsCharDeviceOrPipe());
  EXPECT_TRUE(device.Close());

  TempDir dir;
  std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FileHandle pipe;
  // Read-write, so that opening does not wait for a writer.
  ASSERT_TRUE(pipe.Open(fifo.c_str(), true));
  EXPECT_TRUE(pipe.IsCharDeviceOrPipe());
}

// A FIFO put where a volume or an input is expected would block the open
// until some writer came; a device would read without end. Only a regular
// file opens for reading, at once either way.
TEST(FileHandlePosixDeathTest, ReadingOpensOnlyRegularFilesWithoutWaiting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const std::string fifo = dir.Path("arc.part2.moq");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dir.Write("arc.part3.moq", "data");
  const std::string regular = dir.Path("arc.part3.moq");
  // The alarm only ends a child that hangs; it measures nothing.
  EXPECT_EXIT(
      {
        alarm(20);
        FileHandle file;
        const bool fifoOpened = file.Open(fifo.c_str());
        const bool deviceOpened = file.Open("/dev/zero");
        const bool regularOpened = file.Open(regular.c_str());
        _exit(!fifoOpened && !deviceOpened && regularOpened ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(FileHandlePosixTest, BackslashesSeparateFoldersAtTheSystemBoundary) {
  TempDir dir;
  dir.MakeFolder("sub");
  dir.Write("sub/inner.txt", "inner");
  FileHandle file;
  ASSERT_TRUE(file.Open((dir.Root() + "\\sub\\inner.txt").c_str()));
  char buffer[5];
  EXPECT_EQ(file.Read(buffer, 5), 5);
}

}  // namespace
