// The text rules of the post-install actions: command splitting, shortcut
// targets and link paths, and which "Delete" masks are allowed.
#include "sfx/post_install.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The fake file system for SplitShortcutTarget: only these three paths exist. The split point is
// chosen by which prefix names an existing file, so "my app.exe -x" splits after "my app.exe" even
// though the target contains a blank.
const std::set<std::string> ExistingFiles = {"app.exe", "C:\\Tools\\run.exe", "my app.exe"};

// Passed as the existence callback. It matches the whole path text exactly, so case and separators
// must match the set entries.
bool Exists(const char* path) {
  return ExistingFiles.count(path) != 0;
}

}  // namespace

TEST(PostInstallText, SetupCommands) {
  struct Case {
    const char* command;
    const char* program;
    const char* parameters;
  };
  // A quoted command keeps the blank before its parameters (" /q /x"), while an unquoted one drops
  // it.
  const Case cases[] = {
      {"setup.exe /q", "setup.exe", "/q"},
      {"readme.txt", "readme.txt", ""},
      {"\"C:\\My App\\setup.exe\" /q /x", "C:\\My App\\setup.exe", " /q /x"},
      {"\"C:\\My App\\setup.exe\"", "C:\\My App\\setup.exe", ""},
      // A "/" right after the name starts the parameters and ends the name.
      {"setup.exe/q", "setup.exe", "/q"},
      // A quote without a partner: the whole text, no parameters.
      {"\"setup.exe /q", "setup.exe /q", ""},
  };
  char program[ScriptPathSize], parameters[ScriptPathSize];
  for (const Case& c : cases) {
    ASSERT_TRUE(SplitSetupCommand(c.command, program, parameters)) << c.command;
    EXPECT_STREQ(program, c.program) << c.command;
    EXPECT_STREQ(parameters, c.parameters) << c.command;
  }
  // MaxSetupCommandLength characters is one too many and the split returns false. One character
  // fewer still fits, so the limit includes the terminator.
  EXPECT_FALSE(SplitSetupCommand(std::string(MaxSetupCommandLength, 'a').c_str(), program, parameters));
  EXPECT_TRUE(SplitSetupCommand(std::string(MaxSetupCommandLength - 1, 'a').c_str(), program, parameters));
}

TEST(PostInstallText, ShortcutTargets) {
  struct Case {
    const char* field;
    const char* target;
    const char* arguments;
  };
  // Arguments after an unquoted target lose their leading blanks ("   -x -y" becomes "-x -y"), but
  // a quoted target leaves them. When no prefix exists, the whole field is the target.
  const Case cases[] = {
      {"app.exe", "app.exe", ""},
      {"app.exe -x", "app.exe", "-x"},
      {"app.exe   -x -y", "app.exe", "-x -y"},
      {"app.exe/x", "app.exe", "/x"},
      {"my app.exe -x", "my app.exe", "-x"},
      {"\"C:\\Tools\\run.exe\" --go", "C:\\Tools\\run.exe", " --go"},
      {"\"unclosed -x", "unclosed -x", ""},
      // Nothing exists: the whole field.
      {"missing.exe -x", "missing.exe -x", ""},
  };
  char target[ScriptPathSize], arguments[ScriptPathSize];
  for (const Case& c : cases) {
    SplitShortcutTarget(c.field, target, arguments, Exists);
    EXPECT_STREQ(target, c.target) << c.field;
    EXPECT_STREQ(arguments, c.arguments) << c.field;
  }
}

TEST(PostInstallText, LinkPaths) {
  struct Case {
    const char* subfolder;
    const char* linkName;
    const char* targetField;
    const char* path;  // null: refused
  };
  // An empty link name falls back to the target field plus ".lnk", and a name already ending in
  // ".LNK" keeps it. A name with a folder part keeps only its last part. Subfolders that climb
  // out, name a drive or start at a root are refused.
  const Case cases[] = {
      {"", "App", "app.exe", "D:\\Desk\\App.lnk"},
      {"Tools", "", "app.exe -x", "D:\\Desk\\Tools\\app.exe -x.lnk"},
      {"Vendor\\Tools", "Run.LNK", "app.exe", "D:\\Desk\\Vendor\\Tools\\Run.LNK"},
      {"", "sub\\Name", "app.exe", "D:\\Desk\\Name.lnk"},
      {"..\\..\\Windows", "App", "app.exe", nullptr},
      {"C:\\Windows", "App", "app.exe", nullptr},
      {"\\Windows", "App", "app.exe", nullptr},
  };
  char path[ScriptPathSize];
  for (const Case& c : cases) {
    const bool built = BuildLinkPath("D:\\Desk\\", c.subfolder, c.linkName, c.targetField, path);
    EXPECT_EQ(built, c.path != nullptr) << c.subfolder;
    // The text is compared only when a path was built and one was expected, so a wrong result for
    // `built` is reported once above, with no null comparison here.
    if (built && c.path) {
      EXPECT_STREQ(path, c.path);
    }
  }
  // A 1100-character subfolder cannot fit in ScriptPathSize together with the base folder, so the
  // build is refused rather than cut.
  EXPECT_FALSE(BuildLinkPath("D:\\Desk\\", std::string(1100, 'a').c_str(), "App", "", path));
}

TEST(PostInstallText, MasksRootsAndKinds) {
  // ".." refuses a mask only as a whole path part, so "a..b\\x" passes. Empty, parent-climbing,
  // rooted, drive-qualified ("C:x" too) and UNC masks are refused.
  for (const char* mask : {"*.tmp", "old\\*", "cache", "a..b\\x"}) EXPECT_TRUE(IsDestinationMask(mask)) << mask;
  for (const char* mask : {"", "..\\*", "sub\\..\\..\\x", "\\Windows\\*", "C:\\*", "C:x", "\\\\server\\share\\*"})
    EXPECT_FALSE(IsDestinationMask(mask)) << mask;

  // Drive roots and UNC share roots count with or without a trailing backslash; a folder one level
  // deeper does not.
  for (const char* folder : {"C:\\", "C:", "\\\\server\\share\\", "\\\\server\\share"})
    EXPECT_TRUE(IsDriveRootFolder(folder)) << folder;
  for (const char* folder : {"C:\\Apps", "\\\\server\\share\\dir"}) EXPECT_FALSE(IsDriveRootFolder(folder)) << folder;

  // The first letter, in either case, picks 'P', 'S' or 'T'. Any other letter, and the empty text,
  // give 'D'.
  EXPECT_EQ(ShortcutKind("p"), 'P');
  EXPECT_EQ(ShortcutKind("Start"), 'S');
  EXPECT_EQ(ShortcutKind("t"), 'T');
  EXPECT_EQ(ShortcutKind("D"), 'D');
  EXPECT_EQ(ShortcutKind(""), 'D');
  EXPECT_EQ(ShortcutKind("x"), 'D');
}
