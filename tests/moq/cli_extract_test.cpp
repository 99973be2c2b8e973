// moq x end to end, in process: names in the archive that try to leave the
// destination never put a file outside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "moq/cli_main.h"
#include "testlib/archive_fixture.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

int Moq(std::vector<std::string> args) {
  std::vector<const char*> argv{"moq"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return MoqMain(static_cast<int>(argv.size()), argv.data());
}

// Every regular file below `root`, as a path relative to it with '/'.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::u8path(root)))
    if (entry.is_regular_file()) {
      const std::u8string relative = entry.path().lexically_relative(std::filesystem::u8path(root)).generic_u8string();
      files.insert(std::string(relative.begin(), relative.end()));
    }
  return files;
}

// The content of a file named in UTF-8, whatever the system's narrow code page.
std::string ReadUtf8(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CliExtract, NamesThatTryToLeaveTheDestinationStayInside) {
  struct Case {
    const char* narrow;
    const char16_t* wide;  // null: a narrow name only
    const char* lands;     // where it must end up below the destination
  };
  const Case cases[] = {
      {"..\\up1.txt", nullptr, "up1.txt"},
      {"a\\..\\..\\up2.txt", nullptr, "up2.txt"},
      {"dir\\..\\..\\..\\up3.txt", nullptr, "up3.txt"},
      {".\\..\\up4.txt", nullptr, "up4.txt"},
      {"\\abs1.txt", nullptr, "abs1.txt"},
      {"/etc/abs2.txt", nullptr, "etc/abs2.txt"},
      {"C:drive1.txt", nullptr, "drive1.txt"},
      {"C:\\drive2.txt", nullptr, "drive2.txt"},
      {"\\\\server\\share\\unc1.txt", nullptr, "unc1.txt"},
      {"//server/share/unc2.txt", nullptr, "unc2.txt"},
      {"u1.txt", u"..\\\u00fc1.txt", "\u00fc1.txt"},
      {"u2.txt", u"\\\\server\\share\\\u00fc2.txt", "\u00fc2.txt"},
      {"u3.txt", u"C:\u00fc3.txt", "\u00fc3.txt"},
      {"u4.txt", u"\\\u00fc4.txt", "\u00fc4.txt"},
      {"u5.txt", u"C:\\..\\\u00fc5.txt", "\u00fc5.txt"},
      {"u6.txt", u"x\\..\\..\\\u00fc6.txt", "\u00fc6.txt"},
  };
  ScriptedHooks guard;  // restores the hooks moq replaces
  TempDir dir;
  ArchiveFixture fixture;
  for (const Case& c : cases) {
    EntryInfo info = ArchiveFixture::Info(c.narrow);
    if (c.wide != nullptr) {
      info.nameW = c.wide;
      info.nameForm = NameForm::Utf8;
    }
    ASSERT_TRUE(fixture.Writer().AddStoredFile(info, c.lands, std::char_traits<char>::length(c.lands)))
        << c.narrow;
  }
  // A name that is nothing once made safe would be the destination itself.
  ASSERT_TRUE(fixture.Writer().AddStoredFile(ArchiveFixture::Info(".."), "x", 1));
  fixture.End();
  const std::string archive = fixture.WriteFile("hostile.moq");
  const std::string dest = dir.Path("a/b/dest");

  EXPECT_EQ(Moq({"x", "-q", "-y", archive, "-o", dest}), 0);
  std::set<std::string> expected;
  for (const Case& c : cases) expected.insert(std::string("a/b/dest/") + c.lands);
  EXPECT_EQ(FilesBelow(dir.Root()), expected);
  for (const Case& c : cases) EXPECT_EQ(ReadUtf8(dir.Path(std::string("a/b/dest/") + c.lands)), c.lands);

  EXPECT_EQ(Moq({"t", "-q", archive}), 0);
  EXPECT_EQ(FilesBelow(dir.Root()), expected);
}

TEST(CliExtract, CommandLineErrorsDoNothing) {
  ScriptedHooks guard;
  EXPECT_EQ(Moq({"x"}), 2);
  EXPECT_EQ(Moq({"z", "a.moq"}), 2);
  EXPECT_EQ(Moq({"--help"}), 0);
  EXPECT_EQ(Moq({"a", "--help"}), 0);
}

}  // namespace
