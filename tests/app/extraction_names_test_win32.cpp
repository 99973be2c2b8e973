// What only Windows refuses: characters that are no part of a file name,
// and device names.
#include <gtest/gtest.h>

#include <string>

#include "testlib/archive_fixture.h"
#include "testlib/extraction_fixture.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

TEST(ExtractionNames, RefusedNameIsCreatedWithUnderscores) {
  ScriptedHooks hooks;
  ExtractionFixture run;
  ArchiveFixture fixture;
  fixture.AddFile("a<b.txt", "angle");
  fixture.AddFile("c?d|e.txt", "more");
  fixture.End();
  EXPECT_EQ(run.Extract(fixture), ExitCode::CreateError);
  EXPECT_EQ(hooks.Errors(), (std::vector<std::string>{"Cannot create " + run.DestName("a<b.txt"),
                                                      "Cannot create " + run.DestName("c?d|e.txt")}));
  EXPECT_EQ(run.Read("a_b.txt"), "angle");
  EXPECT_EQ(run.Read("c_d_e.txt"), "more");
}

void ExtractDeviceName() {
  ScriptedHooks hooks;
  hooks.echo = true;
  // In case the device is taken for an existing file.
  hooks.replaceAnswers.push_back({ReplaceDecision::Replace, ""});
  ExtractionFixture run("moq_test_device_name");
  ArchiveFixture fixture;
  fixture.AddFile("nul", "data");
  fixture.End();
  run.Extract(fixture);
}

TEST(ExtractionNamesDeathTest, DeviceNameIsAFatalWriteError) {
  EXPECT_EXIT(ExtractDeviceName(), ::testing::ExitedWithCode(5),
              "Write error in the file .*nul. Probably the disk is full");
  TempDir leftBehind("moq_test_device_name");  // removes what the child left
}

}  // namespace
