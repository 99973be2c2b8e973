#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fs/file_handle.h"
#include "testlib/temp_dir.h"

namespace {

TEST(FileHandlePosixTest, CharacterDevicesAndFifosAreDevices) {
  FileHandle device;
  ASSERT_TRUE(device.Create("/dev/null", nullptr));
  EXPECT_TRUE(device.IsCharDeviceOrPipe());
  EXPECT_TRUE(device.Close());

  TempDir dir;
  std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FileHandle pipe;
  // Read-write, so that opening does not wait for a writer.
  ASSERT_TRUE(pipe.Open(fifo.c_str(), nullptr, true));
  EXPECT_TRUE(pipe.IsCharDeviceOrPipe());
}

TEST(FileHandlePosixTest, BackslashesSeparateFoldersAtTheSystemBoundary) {
  TempDir dir;
  dir.MakeFolder("sub");
  dir.Write("sub/inner.txt", "inner");
  FileHandle file;
  ASSERT_TRUE(file.Open((dir.Root() + "\\sub\\inner.txt").c_str(), nullptr));
  char buffer[5];
  EXPECT_EQ(file.Read(buffer, 5), 5);
}

}  // namespace
