/*
 * Checks that a handle created on nul reports a character device.
 */
#include <gtest/gtest.h>

#include "fs/file_handle.h"

namespace {

TEST(FileHandleWin32Test, TheNulDeviceIsADevice) {
  FileHandle device;
  ASSERT_TRUE(device.Create("nul"));
  EXPECT_TRUE(device.IsCharDeviceOrPipe());
}

}  // namespace
