// The installer script: line reading, field splitting, blocks, and every
// command in its passes, against a host that records what the commands do.
#include "sfx/script.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/hooks.h"
#include "sfx/environment.h"
#include "sfx/sfx_settings.h"
#include "support/memory.h"

namespace {

// A ScriptHost that records each side effect as a text line in `calls` and answers queries from
// its public fields. `answerYes` answers questions, and an empty `programFiles` means the folder
// is unavailable. `registry` holds saved paths, and the keys of `existing` are the paths that
// exist.
class RecordingHost final : public ScriptHost {
public:
  SfxSettings& InstallerSettings() override { return Settings(); }
  void SetTitle(const char* title) override { calls.push_back("title: " + std::string(title)); }
  void SetDestination(const char* path) override { calls.push_back("destination: " + std::string(path)); }
  void AddDestinationChoice(const char* path) override { calls.push_back("choice: " + std::string(path)); }
  bool AskYesNo(const char* question, const char* title) override {
    calls.push_back("ask: " + std::string(title) + ": " + question);
    return answerYes;
  }
  void EndWindow(int result) override { calls.push_back("end: " + std::to_string(result)); }
  // An empty programFiles reports failure; PathForms uses this to show a relative Path kept as
  // bare text.
  bool ReadProgramFilesFolder(char* out, size_t size) override {
    if (programFiles.empty()) return false;
    snprintf(out, size, "%s", programFiles.c_str());
    return true;
  }
  bool ReadSavedPath(const char* valueName, char* out, size_t size) override {
    const auto found = registry.find(valueName);
    if (found == registry.end()) return false;
    snprintf(out, size, "%s", found->second.c_str());
    return true;
  }
  void WriteSavedPath(const char* valueName, const char* path) override { registry[valueName] = path; }
  // Always succeeds with "C:\\Temp", the base that the TempMode tests expect numbered folders
  // under.
  bool ReadTempFolder(char* out, size_t size) override {
    snprintf(out, size, "C:\\Temp");
    return true;
  }
  // Only the presence of a key counts; the mapped int is never read.
  bool PathExists(const char* path) override { return existing.count(path) != 0; }
  void DeleteByMask(const char* mask) override { calls.push_back("delete: " + std::string(mask)); }
  // Writes all ScriptFieldCount fields in brackets, so empty fields appear as "[]" and the full
  // count is visible.
  void CreateShortcut(const char* const fields[ScriptFieldCount]) override {
    std::string line = "shortcut:";
    for (int i = 0; i < ScriptFieldCount; ++i) line += std::string(" [") + fields[i] + "]";
    calls.push_back(line);
  }
  void RunSetupProgram(const char* commandText, bool isPresetup) override {
    calls.push_back((isPresetup ? "presetup: " : "setup: ") + std::string(commandText));
  }

  std::vector<std::string> calls;
  bool answerYes = true;
  std::string programFiles = "C:\\Program Files";
  std::map<std::string, std::string> registry;
  std::map<std::string, int> existing;
};

// Every pass; tests loop over these to show which pass a command acts in.
const ScriptPass AllPasses[] = {ScriptPass::Settings,      ScriptPass::DialogSetup,   ScriptPass::LicenseDialog,
                                ScriptPass::TempFolder,    ScriptPass::BeforeExtract, ScriptPass::DeleteFiles,
                                ScriptPass::Shortcuts,     ScriptPass::RunSetup};

class ScriptTest : public testing::Test {
protected:
  // Settings are global. The cancel state is set to Running because some tests check that it
  // becomes Cancelled.
  ScriptTest() {
    ResetSettings();
    Interaction().cancelState = CancelState::Running;
  }
  ~ScriptTest() override { ResetSettings(); }

  // The record is cleared first, so the result holds only this pass's calls.
  std::vector<std::string> Run(const std::string& script, ScriptPass pass) {
    host.calls.clear();
    RunScriptPass(host, script.c_str(), pass);
    return host.calls;
  }

  // introText stays null when no Text command ran; "<null>" keeps that case apart from an empty
  // text.
  std::string Intro() const { return Settings().introText ? Settings().introText : "<null>"; }

  RecordingHost host;
};

struct LineResult {
  std::string keyword;
  std::string value;
  bool hasEquals;
  bool lineCut;
};

// Calls ReadScriptLine until it returns null. A non-null value buffer is what makes "=" split the
// line and values get expanded.
std::vector<LineResult> ReadLines(const std::string& text, size_t size = ScriptLineSize) {
  std::vector<LineResult> lines;
  std::vector<char> keyword(size), value(size);
  bool cut = false, equals = false;
  const char* p = text.c_str();
  while ((p = ReadScriptLine(p, keyword.data(), value.data(), size, cut, equals)) != nullptr)
    lines.push_back({keyword.data(), value.data(), equals, cut});
  return lines;
}

// Always takes ScriptFieldCount fields, feeding the rest pointer back in. Fields past the end of
// the text come back empty.
std::vector<std::string> Fields(const std::string& value) {
  std::vector<std::string> fields;
  char field[ScriptLineSize];
  const char* rest = value.c_str();
  for (int i = 0; i < ScriptFieldCount; ++i) {
    rest = SplitScriptField(rest, field, sizeof field);
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

TEST(ScriptLine, LinesKeywordsAndValues) {
  // Mixes CRLF, bare LF and CR CR line ends, and the last line has no line end.
  const auto lines = ReadLines("Path = X\r\npath=C:\\X\nTitle=a=b\r\rlast");
  ASSERT_EQ(lines.size(), 4u);
  // Blanks around the keyword and the value are kept as written.
  EXPECT_EQ(lines[0].keyword, "Path ");
  EXPECT_EQ(lines[0].value, " X");
  EXPECT_EQ(lines[1].keyword, "path");
  EXPECT_EQ(lines[1].value, "C:\\X");
  // Only the first "=" splits.
  EXPECT_EQ(lines[2].value, "a=b");
  // A CR takes the character after it along, whatever it is: the second CR
  // here, so there is no empty line.
  EXPECT_EQ(lines[3].keyword, "last");
  EXPECT_FALSE(lines[3].hasEquals);

  // Without a value buffer "=" is ordinary and nothing is expanded.
  char keyword[64];
  bool cut, equals;
  // With a null value buffer the whole line is the keyword: no split and no expansion.
  ReadScriptLine("a=%PATH%", keyword, nullptr, sizeof keyword, cut, equals);
  EXPECT_STREQ(keyword, "a=%PATH%");
  EXPECT_FALSE(equals);
}

TEST(ScriptLine, LongLinesAreCutAndGoOn) {
  // Size 8: seven characters per piece, the first "=" counted.
  const auto lines = ReadLines("abc=defghij\nk", 8);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].keyword, "abc");
  EXPECT_EQ(lines[0].value, "def");
  EXPECT_TRUE(lines[0].lineCut);
  EXPECT_EQ(lines[1].keyword, "ghij");
  EXPECT_FALSE(lines[1].lineCut);
  EXPECT_EQ(lines[2].keyword, "k");
}

TEST(ScriptLine, ValuesAreExpanded) {
  SetEnvironmentValue("MOQ_TEST_DRIVE", "D:");
  const auto lines = ReadLines("Path=%MOQ_TEST_DRIVE%\\App %MOQ_TEST_UNSET% 50%");
  ASSERT_EQ(lines.size(), 1u);
  // Only a set variable is replaced; an unset one and a lone trailing "%" stay as written.
  EXPECT_EQ(lines[0].value, "D:\\App %MOQ_TEST_UNSET% 50%");
  // Unsets the variable so that later tests see the environment unchanged.
  SetEnvironmentValue("MOQ_TEST_DRIVE", nullptr);
}

TEST(ScriptField, Splitting) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
  };
  // Quotes around a field group commas, and a doubled quote stands for one quote, whether inside
  // quotes or not.
  const Case cases[] = {
      {"D,app.exe,,Application,App", {"D", "app.exe", "", "Application", "App", ""}},
      // Leading blanks of fields 2 to 6 go; field 1 and trailing blanks stay.
      {" P ,  a b , c", {" P ", "a b ", "c", "", "", ""}},
      {"\"a,b\",c", {"a,b", "c", "", "", "", ""}},
      {"\"\",x", {"", "x", "", "", "", ""}},
      {"a\"\"b,\"q\"\"q\"", {"a\"b", "q\"q", "", "", "", ""}},
      // A quote without a partner is an ordinary character.
      {"it\"s,x", {"it\"s", "x", "", "", "", ""}},
      {"", {"", "", "", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.value), c.fields) << c.value;
}

TEST(ScriptBlock, BracesBlanksAndLineEnds) {
  struct Case {
    const char* text;
    const char* block;
  };
  // Every block line comes back ending in CRLF, whatever line end it had. Leading blanks stay and
  // trailing blanks go, so "  first  " becomes "  first".
  const Case cases[] = {
      {"{\r\n  first  \r\n\r\nsecond\r\n}\r\nafter", "  first\r\n\r\nsecond\r\n"},
      // An empty line before "{" makes the text non-empty: "{" stays.
      {"\n{\nx\n}", "\r\n{\r\nx\r\n"},
      // No "}": the rest of the script.
      {"{\na\nb", "a\r\nb\r\n"},
      {"}rest", ""},
  };
  for (const Case& c : cases) {
    // The block is a heap copy, which the test releases with MemFree.
    char* block = ReadScriptBlock(c.text);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, c.block) << c.text;
    MemFree(block);
  }

  // The block stops before a line that would overflow it.
  std::string big = "{\n";
  // Twenty lines of 4000 letters each take 4002 bytes with their CRLF. Only sixteen fit, so the
  // block holds 16 * 4002 characters.
  for (int i = 0; i < 20; ++i) big += std::string(4000, 'a' + i) + "\n";
  char* block = ReadScriptBlock(big.c_str());
  EXPECT_EQ(StrLen(block), 16u * 4002);
  MemFree(block);
}

TEST_F(ScriptTest, TextJoinsWithBreaksAndBlockLinesAreCommands) {
  // Text lines in the DialogSetup pass are appended to introText and joined with "<br>".
  Run("Text=Hello\ntext=Hello", ScriptPass::DialogSetup);
  EXPECT_EQ(Intro(), "Hello<br>Hello");
  ResetSettings();

  // A Text with a block takes the block as it stands, yet the "Silent=1" line inside it still acts
  // as a command, as silentMode shows.
  Run("Text\r\n{\r\nWelcome\r\nSilent=1\r\n}\r\nText=more", ScriptPass::DialogSetup);
  EXPECT_EQ(Intro(), "Welcome\r\nSilent=1\r\n<br>more");
  EXPECT_EQ(Settings().silentMode, 1);

  // Not in another pass.
  ResetSettings();
  Run("Text=Hello", ScriptPass::Settings);
  EXPECT_EQ(Intro(), "<null>");
}

// Title acts in DialogSetup, Delete in DeleteFiles, Setup in RunSetup, Presetup in BeforeExtract
// and Shortcut in Shortcuts. A comment line and a keyword after leading blanks do nothing.
TEST_F(ScriptTest, EachCommandActsInItsPass) {
  const std::string script =
      "Title=My Setup\n"
      "Delete=old\\*.tmp\n"
      "Setup=setup.exe /q\n"
      "Presetup=prepare.exe\n"
      "Shortcut=D,\"app.exe\",,Application,App\n"
      "; a comment line\n"
      "  Title=leading blanks: no command\n";
  std::map<ScriptPass, std::vector<std::string>> expected = {
      {ScriptPass::DialogSetup, {"title: My Setup"}},
      {ScriptPass::DeleteFiles, {"delete: old\\*.tmp"}},
      {ScriptPass::RunSetup, {"setup: setup.exe /q"}},
      {ScriptPass::BeforeExtract, {"presetup: prepare.exe"}},
      {ScriptPass::Shortcuts, {"shortcut: [D] [app.exe] [] [Application] [App] []"}},
  };
  // expected[pass] inserts an empty list for any pass missing from the map, so those passes must
  // record no calls.
  for (ScriptPass pass : AllPasses) EXPECT_EQ(Run(script, pass), expected[pass]) << int(pass);
}

TEST_F(ScriptTest, SilentAndOverwriteInEveryPass) {
  struct Case {
    int commandLineMode;
    const char* line;
    int mode;
  };
  // A bare Silent, an empty value or a non-number gives 2, and a number gives itself. With the
  // command line at 2, "Silent=1" still sets 1; at 1, "Silent=2" leaves 1. In "Silent = 1" the
  // keyword carries a blank, so nothing happens.
  const Case silent[] = {
      {0, "Silent", 2}, {0, "Silent=", 2}, {0, "Silent=3", 3}, {0, "silent=x", 2},
      {2, "Silent=1", 1}, {1, "Silent=2", 1}, {0, "Silent = 1", 0},
  };
  for (const Case& c : silent) {
    for (ScriptPass pass : AllPasses) {
      ResetSettings();
      Settings().silentMode = c.commandLineMode;
      Run(c.line, pass);
      EXPECT_EQ(Settings().silentMode, c.mode) << c.line << " in pass " << int(pass);
    }
  }

  struct OverwriteCase {
    const char* line;
    bool all;
    bool skip;
  };
  // A bare Overwrite or "=1" sets overwriteAll, "=0" clears both flags and "=2" sets skipExisting.
  // An unknown value changes nothing.
  const OverwriteCase overwrite[] = {
      {"Overwrite", true, false}, {"Overwrite=1", true, false}, {"Overwrite=0", false, false},
      {"Overwrite=2", false, true}, {"Overwrite=x", false, true},  // unchanged from the line before
  };
  // The settings are reset only once, so each line starts from the state the line before left
  // behind.
  ResetSettings();
  for (const OverwriteCase& c : overwrite) {
    Run(c.line, ScriptPass::Shortcuts);
    EXPECT_EQ(Settings().overwriteAll, c.all) << c.line;
    EXPECT_EQ(Settings().skipExisting, c.skip) << c.line;
  }
}

TEST_F(ScriptTest, PathForms) {
  SetEnvironmentValue("MOQ_TEST_DRIVE", "E:");
  struct Case {
    const char* line;
    const char* destination;
  };
  // A relative path goes under the host's program files folder, and ".\\" leaves the bare relative
  // name. Drive and root paths stay, quotes go and variables are expanded. Each accepted path is
  // both the destination and a choice.
  const Case cases[] = {
      {"Path=Tools\\App", "C:\\Program Files\\Tools\\App"},
      {"Path=.\\App", "App"},
      {"Path=D:\\App", "D:\\App"},
      {"Path=\\App", "\\App"},
      {"Path=\"D:\\My App\"", "D:\\My App"},
      {"Path=%MOQ_TEST_DRIVE%\\App", "E:\\App"},
  };
  for (const Case& c : cases) {
    ResetSettings();
    EXPECT_EQ(Run(c.line, ScriptPass::DialogSetup),
              (std::vector<std::string>{std::string("destination: ") + c.destination,
                                        std::string("choice: ") + c.destination}))
        << c.line;
    EXPECT_STREQ(Settings().defaultDestination, c.destination);
  }
  SetEnvironmentValue("MOQ_TEST_DRIVE", nullptr);

  // Without the registry value the text stands alone.
  ResetSettings();
  host.programFiles.clear();
  Run("Path=Tools", ScriptPass::DialogSetup);
  EXPECT_STREQ(Settings().defaultDestination, "Tools");

  // 1024 characters or more: ignored. With -d: ignored.
  ResetSettings();
  // A Path of 1024 characters produces no calls. Once destinationOverride is set, as with -d, Path
  // does nothing either.
  EXPECT_TRUE(Run("Path=" + std::string(1024, 'x'), ScriptPass::DialogSetup).empty());
  StrCopyZ(Settings().destinationOverride, "D:\\Given", NameBufferSize);
  EXPECT_TRUE(Run("Path=C:\\App", ScriptPass::DialogSetup).empty());
}

TEST_F(ScriptTest, SavePathRemembersByDefaultDestination) {
  char name[ScriptPathSize];
  // The value name is the path with ":" and "\\" each replaced by "%": "C:\\Program Files\\Tool"
  // gives "C%%Program Files%Tool".
  SavedPathValueName("C:\\Program Files\\Tool", name, sizeof name);
  EXPECT_STREQ(name, "C%%Program Files%Tool");

  const std::string script = "Path=C:\\Tool\nSavePath";
  // Without SavePath nothing is remembered.
  Run("Path=C:\\Tool", ScriptPass::DialogSetup);
  // SavePath was never read, so nothing is stored.
  SaveDestinationPath(host, "D:\\Chosen");
  EXPECT_TRUE(host.registry.empty());

  // SavePath may stand after Path: the Settings pass runs first.
  ResetSettings();
  // SavePath is read in the Settings pass, which runs before DialogSetup. The chosen folder is
  // then stored under the value name of the default destination, "C%%Tool".
  Run(script, ScriptPass::Settings);
  Run(script, ScriptPass::DialogSetup);
  SaveDestinationPath(host, "D:\\Chosen");
  EXPECT_EQ(host.registry["C%%Tool"], "D:\\Chosen");

  ResetSettings();
  Run(script, ScriptPass::Settings);
  // With a saved value present, DialogSetup makes the saved folder the destination and offers both
  // the script path and the saved one as choices.
  EXPECT_EQ(Run(script, ScriptPass::DialogSetup),
            (std::vector<std::string>{"destination: D:\\Chosen", "choice: C:\\Tool", "choice: D:\\Chosen"}));
}

TEST_F(ScriptTest, TempModeFolderAndQuestion) {
  // The folder numbered 0 exists, so TempMode takes the next number, 1.
  host.existing["C:\\Temp\\MoqSFX0"] = 1;
  // TempMode in the Settings pass also sets silent mode 2.
  Run("TempMode", ScriptPass::Settings);
  EXPECT_TRUE(Settings().tempMode);
  EXPECT_EQ(Settings().silentMode, 2);
  EXPECT_EQ(Run("TempMode", ScriptPass::TempFolder), std::vector<std::string>{"destination: C:\\Temp\\MoqSFX1"});

  struct Case {
    const char* line;
    const char* asked;
  };
  // The question ends at "@" or at a comma, and the title follows. After a comma, "@" is ordinary.
  // "\\n" becomes a line break and "\\\\" a backslash; with no separator the title is empty.
  const Case cases[] = {
      {"TempMode=Install now?@Setup", "ask: Setup: Install now?"},
      {"TempMode=Line one\\nLine two,Title", "ask: Title: Line one\nLine two"},
      {"TempMode=Back\\\\slash", "ask: : Back\\slash"},
      // With a comma the at sign is ordinary.
      {"TempMode=a@b,c", "ask: c: a@b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line, ScriptPass::TempFolder),
              (std::vector<std::string>{"destination: C:\\Temp\\MoqSFX1", c.asked}));
  }

  // Refused: the installation is cancelled and the dialog ends.
  host.answerYes = false;
  // A No sets tempDeclined, cancels the run and ends the window with 1. The second TempMode line
  // is then never asked.
  EXPECT_EQ(Run("TempMode=Go?@T\nTempMode=Again?@T", ScriptPass::TempFolder),
            (std::vector<std::string>{"destination: C:\\Temp\\MoqSFX1", "ask: T: Go?", "end: 1"}));
  EXPECT_TRUE(Settings().tempDeclined);
  EXPECT_EQ(Interaction().cancelState, CancelState::Cancelled);

  // A silent command line asks nothing.
  ResetSettings();
  // With silent mode from the command line, only the destination is set.
  Settings().silentFromCommandLine = true;
  EXPECT_EQ(Run("TempMode=Go?@T", ScriptPass::TempFolder).size(), 1u);
}

TEST_F(ScriptTest, LicenseTitleAndText) {
  // Only the first License line carries a title, so there is one title call. The later block
  // replaces the licence text.
  const std::string script = "License=Licence agreement\n{\nTerms\n}\nLicense\n{\nNewer terms\n}";
  EXPECT_EQ(Run(script, ScriptPass::LicenseDialog), std::vector<std::string>{"title: Licence agreement"});
  // A later "License" replaces the text.
  EXPECT_STREQ(Settings().licenseText, "Newer terms\r\n");
}
