// The post-install actions on Windows (run under Wine): masks that delete
// old files and nothing outside the destination, shortcuts that appear in
// the shell folders, a setup program that sees the installer's
// environment, and the removal of the temporary folder.
#include "ui/post_install_win32.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "sfx/environment.h"
#include "sfx/sfx_settings.h"
#include "testlib/temp_dir.h"

namespace {

// The actions work on the current folder, which is the destination.
class CurrentFolder {
public:
  // Saves the current folder and switches to folder; the destructor switches back, so each scope's
  // actions run in its folder and the test ends where it began. Neither call's result is checked.
  explicit CurrentFolder(const std::string& folder) {
    GetCurrentDirectoryA(sizeof previous_, previous_);
    SetCurrentDirectoryA(folder.c_str());
  }
  ~CurrentFolder() { SetCurrentDirectoryA(previous_); }

private:
  char previous_[MAX_PATH] = {};
};

// path starts zeroed, so if the call writes nothing the result is an empty string.
std::string ShellFolder(int id) {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, id, nullptr, 0, path);
  return path;
}

struct LinkFacts {
  std::string target;
  std::string arguments;
  std::string description;
};

// Opens the .lnk through the shell link object and its IPersistFile, converting the ANSI path to
// wide for Load. Target, arguments and description are read only when Load succeeds, and the
// return says whether it did. Each interface is released after use, and OleUninitialize balances
// the OleInitialize at the top.
bool ReadLink(const std::string& path, LinkFacts& facts) {
  OleInitialize(nullptr);
  bool read = false;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      WCHAR wide[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
      if (SUCCEEDED(file->Load(wide, STGM_READ))) {
        // One buffer serves all three reads, each one overwriting it.
        char text[MAX_PATH] = {};
        link->GetPath(text, MAX_PATH, nullptr, 0);
        facts.target = text;
        link->GetArguments(text, MAX_PATH);
        facts.arguments = text;
        link->GetDescription(text, MAX_PATH);
        facts.description = text;
        read = true;
      }
      file->Release();
    }
    link->Release();
  }
  OleUninitialize();
  return read;
}

// Settings are reset before and after each test, so changes such as tempMode or setupParameters do
// not carry into the next one. Each test gets its own TempDir.
class PostInstallWin32 : public testing::Test {
protected:
  PostInstallWin32() { ResetSettings(); }
  ~PostInstallWin32() override { ResetSettings(); }
  TempDir folder;
};

}  // namespace

TEST_F(PostInstallWin32, DeleteMasksStayInTheDestination) {
  folder.MakeFolder("dest");
  folder.MakeFolder("dest/cache");
  folder.MakeFolder("dest/sub");
  for (const char* name : {"dest/old1.tmp", "dest/old2.tmp", "dest/keep.txt", "dest/cache/a.txt",
                           "dest/sub/deep.tmp", "outside.tmp", "dest/readonly.tmp"})
    folder.Write(name, "x");
  // A read-only .tmp checks that the mask still removes files that carry that attribute.
  SetFileAttributesA(folder.Path("dest/readonly.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
  // The masks are resolved against the current folder, so dest must be current while they run.
  CurrentFolder here(folder.Path("dest"));

  DeleteByMask("*.tmp");
  EXPECT_FALSE(folder.Exists("dest/old1.tmp"));
  EXPECT_FALSE(folder.Exists("dest/old2.tmp"));
  EXPECT_FALSE(folder.Exists("dest/readonly.tmp"));
  EXPECT_TRUE(folder.Exists("dest/keep.txt"));
  // One folder only: no recursion.
  EXPECT_TRUE(folder.Exists("dest/sub/deep.tmp"));

  // A mask naming a folder removes it together with cache/a.txt inside it, and a mask with a
  // subfolder reaches into that one folder.
  DeleteByMask("cache");
  EXPECT_FALSE(folder.Exists("dest/cache"));
  DeleteByMask("sub\\*.tmp");
  EXPECT_FALSE(folder.Exists("dest/sub/deep.tmp"));

  // Neither a mask climbing above dest nor an absolute path to a file outside it may delete
  // outside.tmp.
  DeleteByMask("..\\*.tmp");
  DeleteByMask(folder.Path("outside.tmp").c_str());
  EXPECT_TRUE(folder.Exists("outside.tmp"));
}

TEST_F(PostInstallWin32, ShortcutsAppearInTheShellFolders) {
  folder.Write("app.exe", "MZ");
  CurrentFolder here(folder.Root());
  const std::string appPath = folder.Path("app.exe");

  // The checks below show that "app.exe -x" is split into the target app.exe and the arguments -x,
  // that "Application" becomes the description, and that MoqTestApp names the link on the desktop.
  const char* desktopFields[] = {"D", "app.exe -x", "", "Application", "MoqTestApp", ""};
  CreateScriptShortcut(desktopFields);
  const std::string desktopLink = ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\MoqTestApp.lnk";
  LinkFacts facts;
  ASSERT_TRUE(ReadLink(desktopLink, facts)) << desktopLink;
  // The target is compared with app.exe's full path, ignoring case.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, facts.target.c_str(), -1, appPath.c_str(), -1),
            CSTR_EQUAL)
      << facts.target;
  EXPECT_EQ(facts.arguments, "-x");
  EXPECT_EQ(facts.description, "Application");
  // Each link the test makes is deleted again, and the menu subfolder is removed after its link.
  DeleteFileA(desktopLink.c_str());

  // A subfolder of the programs menu is created; the link is named after
  // the whole target field.
  const char* menuFields[] = {"p", "app.exe", "MoqTestTools", "", "", ""};
  CreateScriptShortcut(menuFields);
  const std::string menuFolder = ShellFolder(CSIDL_PROGRAMS) + "\\MoqTestTools";
  EXPECT_NE(GetFileAttributesA((menuFolder + "\\app.exe.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA((menuFolder + "\\app.exe.lnk").c_str());
  RemoveDirectoryA(menuFolder.c_str());

  // A subfolder that would leave the shell folder makes no link.
  const char* escaping[] = {"D", "app.exe", "..\\..\\MoqEscape", "", "Escaped", ""};
  // The subfolder climbs two steps above the desktop folder, and the test expects nothing to be
  // created there.
  CreateScriptShortcut(escaping);
  EXPECT_EQ(GetFileAttributesA((ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\..\\..\\MoqEscape").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST_F(PostInstallWin32, SetupProgramSeesTheInstallerEnvironment) {
  // MOQ_SETUP_PROBE is the path of the probe program, copied into the current folder as probe.exe.
  // The probe writes sfxcmd, sfxname and its argument count into the file named by its first
  // argument.
  ASSERT_TRUE(CopyFileA(MOQ_SETUP_PROBE, folder.Path("probe.exe").c_str(), FALSE)) << MOQ_SETUP_PROBE;
  CurrentFolder here(folder.Root());
  SetEnvironmentValue("sfxcmd", "\"C:\\inst\\setup.exe\" -s2");
  SetEnvironmentValue("sfxname", "C:\\inst\\setup.exe");

  // In TempMode "Setup" waits for the program to end.
  Settings().tempMode = true;
  RunSetupProgram("probe.exe seen.txt", false);
  // Reading seen.txt at once relies on the wait. The count is arguments=1 because only seen.txt
  // follows the program name.
  EXPECT_EQ(folder.Read("seen.txt"),
            "sfxcmd=\"C:\\inst\\setup.exe\" -s2\nsfxname=C:\\inst\\setup.exe\narguments=1\n");

  // -sp replaces the script's parameters; "Presetup" always waits.
  StrCopyZ(Settings().setupParameters, "replaced.txt", NameBufferSize);
  // The quoted program name must still be found, and the probe receives replaced.txt in place of
  // seen.txt.
  RunSetupProgram("\"probe.exe\" seen.txt", true);
  EXPECT_TRUE(folder.Exists("replaced.txt"));

  // "Presetup" of a program that is not there starts nothing.
  Settings().setupParameters[0] = 0;
  RunSetupProgram("missing never.txt", true);
  EXPECT_FALSE(folder.Exists("never.txt"));
  SetEnvironmentValue("sfxcmd", nullptr);
  SetEnvironmentValue("sfxname", nullptr);
}

TEST_F(PostInstallWin32, TempFolderIsRemovedOnlyWhenItIsCurrent) {
  folder.MakeFolder("MoqSFX3");
  folder.Write("MoqSFX3/setup.exe", "x");
  folder.MakeFolder("Other");
  {
    CurrentFolder here(folder.Path("Other"));
    DeleteTempFolder();
    EXPECT_TRUE(folder.Exists("Other"));
  }
  {
    CurrentFolder here(folder.Path("MoqSFX3"));
    Settings().tempDeclined = true;
    DeleteTempFolder();
    EXPECT_TRUE(folder.Exists("MoqSFX3/setup.exe"));
    Settings().tempDeclined = false;
    DeleteTempFolder();
    EXPECT_FALSE(folder.Exists("MoqSFX3"));
  }
}
