/*
 * Tests CreateOutputFile, which prepares the output file for an extracted entry: it makes missing
 * folders, asks the scripted hooks before touching a name that exists, and returns false when the
 * file is kept or cannot be made. Each answer queued in hooks.replaceAnswers is used by one
 * question, and userSkipped tells whether a false result was the user's choice. Data written
 * through the FileHandle reaches the name only at MoveIntoPlace, so the old file stays whole until
 * then. The Cancel case that ends the process runs in a child through EXPECT_EXIT.
 */
#include "app/overwrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fs/file_handle.h"
#include "fs/folders.h"
#include "report/errors.h"
#include "testlib/scripted_hooks.h"
#include "testlib/temp_dir.h"

namespace {

class OverwriteTest : public ::testing::Test {
protected:
  // Each test starts from the error state ResetErrors gives, under which a Cancel answer ends the
  // process, as the death test below shows.
  void SetUp() override { ResetErrors(); }

  // Creates the output for `relative` and writes `content` into it when
  // that worked; the name buffer is left in `name`.
  bool Extract(const std::string& relative, const std::string& content, uint64_t size = 0x123456789ULL) {
    strcpy(name, dir.Path(relative).c_str());
    FileHandle output;
    // The default size needs more than 32 bits, so the question's newSize can show only its low
    // half: 0x123456789 is asked as 0x23456789.
    if (!CreateOutputFile(&output, name, nullptr, 0x4E328444, size, userSkipped)) return false;
    output.Write(content.data(), static_cast<uint32_t>(content.size()));
    // Returns false when the move fails, so a true result means the file is under its final name.
    return output.MoveIntoPlace();
  }

  ScriptedHooks hooks;
  TempDir dir;
  // A member, so a test can read the name CreateOutputFile finally used, as after a rename.
  char name[NameBufferSize] = {};
  // Starts true so a test can see CreateOutputFile set it to false for a file it created.
  bool userSkipped = true;
};

TEST_F(OverwriteTest, NewFileIsCreatedWithItsFoldersWithoutAQuestion) {
  EXPECT_TRUE(Extract("new.txt", "new"));
  EXPECT_FALSE(userSkipped);
  EXPECT_TRUE(Extract("deep\\er\\new.txt", "deeper"));
  EXPECT_EQ(dir.Read("deep/er/new.txt"), "deeper");
  EXPECT_TRUE(hooks.replaceQuestions.empty());
}

TEST_F(OverwriteTest, YesReplacesEvenAReadOnlyFile) {
  dir.Write("old.txt", "old content");
  ASSERT_TRUE(SetAttributes(dir.Path("old.txt").c_str(), ReadOnlyAttribute));
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_TRUE(Extract("old.txt", "new"));
  EXPECT_EQ(dir.Read("old.txt"), "new");
  ASSERT_EQ(hooks.replaceQuestions.size(), 1u);
  EXPECT_EQ(hooks.replaceQuestions[0].path, dir.Path("old.txt"));
  EXPECT_EQ(hooks.replaceQuestions[0].newSize, 0x23456789u);  // the low 32 bits
  EXPECT_EQ(hooks.replaceQuestions[0].newTime, 0x4E328444u);
}

TEST_F(OverwriteTest, NoKeepsTheFileAndTellsTheCaller) {
  dir.Write("old.txt", "old");
  hooks.replaceAnswers = {{ReplaceDecision::Keep, ""}};
  EXPECT_FALSE(Extract("old.txt", "new"));
  EXPECT_TRUE(userSkipped);
  EXPECT_EQ(dir.Read("old.txt"), "old");
}

TEST_F(OverwriteTest, AQuestionThatCannotBeShownKeepsTheFile) {
  dir.Write("old.txt", "old");
  EXPECT_FALSE(Extract("old.txt", "new"));
  EXPECT_TRUE(userSkipped);
  EXPECT_EQ(hooks.replaceQuestions.size(), 1u);
  EXPECT_EQ(dir.Read("old.txt"), "old");
}

TEST_F(OverwriteTest, RenameKeepsTheFolderForABareNameAndAsksAgainWhileTaken) {
  dir.MakeFolder("dir");
  dir.Write("dir/a.txt", "a");
  dir.Write("dir/b.txt", "b");
  dir.MakeFolder("other");
  hooks.replaceAnswers = {{ReplaceDecision::Rename, "b.txt"}, {ReplaceDecision::Rename, "c.txt"}};
  EXPECT_TRUE(Extract("dir\\a.txt", "new"));
  EXPECT_EQ(std::string(name), dir.Path("dir\\c.txt"));
  EXPECT_EQ(dir.Read("dir/c.txt"), "new");
  EXPECT_EQ(dir.Read("dir/a.txt"), "a");
  EXPECT_EQ(dir.Read("dir/b.txt"), "b");
  // Asked for a.txt, then for b.txt, which is taken too.
  ASSERT_EQ(hooks.replaceQuestions.size(), 2u);
  EXPECT_EQ(hooks.replaceQuestions[1].path, dir.Path("dir\\b.txt"));

  // A rename answer with its own folder is used as given, not put into the entry's folder.
  std::string elsewhere = dir.Path("other\\moved.txt");
  hooks.replaceAnswers = {{ReplaceDecision::Rename, elsewhere}};
  EXPECT_TRUE(Extract("dir\\a.txt", "moved"));
  EXPECT_EQ(dir.Read("other/moved.txt"), "moved");
}

TEST_F(OverwriteTest, RenameEmptiesTheWideName) {
  dir.Write("a.txt", "a");
  hooks.replaceAnswers = {{ReplaceDecision::Rename, "b.txt"}};
  strcpy(name, dir.Path("a.txt").c_str());
  std::u16string wide(name, name + strlen(name));
  char16_t nameW[NameBufferSize];
  std::char_traits<char16_t>::copy(nameW, wide.c_str(), wide.size() + 1);
  FileHandle output;
  EXPECT_TRUE(CreateOutputFile(&output, name, nameW, 0, 1, userSkipped));
  // The wide name would still name a.txt, so it is cleared after the rename to b.txt.
  EXPECT_EQ(nameW[0], 0);
  EXPECT_TRUE(output.MoveIntoPlace());
  EXPECT_TRUE(dir.Exists("b.txt"));
}

TEST_F(OverwriteTest, WithoutAnOutputYesDeletesTheFile) {
  dir.Write("entry", "a file where a folder is to be");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  strcpy(name, dir.Path("entry").c_str());
  // With no output handle the Replace answer only removes what stands in the way; nothing is
  // created.
  EXPECT_TRUE(CreateOutputFile(nullptr, name, nullptr, 0, 0, userSkipped));
  EXPECT_FALSE(dir.Exists("entry"));
}

TEST_F(OverwriteTest, ReplaceAllAnswersAtOnce) {
  // A front end that remembers "replace all" answers "Y" without a dialog;
  // each clash still goes through the question.
  dir.Write("1.txt", "1");
  dir.Write("2.txt", "2");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}, {ReplaceDecision::Replace, ""}};
  EXPECT_TRUE(Extract("1.txt", "one"));
  EXPECT_TRUE(Extract("2.txt", "two"));
  EXPECT_EQ(dir.Read("2.txt"), "two");
  // Each of the two clashes used one queued answer, so none is left.
  EXPECT_TRUE(hooks.replaceAnswers.empty());
}

// The old file stays whole until the new one is moved into place, and
// stays for good when it never is.
TEST_F(OverwriteTest, TheOldFileLastsUntilTheNewOneIsInPlace) {
  dir.Write("old.txt", "old");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}, {ReplaceDecision::Replace, ""}};
  strcpy(name, dir.Path("old.txt").c_str());
  {
    FileHandle output;
    // The first of the two queued answers goes to this clash, the second to the Extract call
    // below.
    ASSERT_TRUE(CreateOutputFile(&output, name, nullptr, 0, 3, userSkipped));
    output.Write("new", 3);
    EXPECT_EQ(dir.Read("old.txt"), "old");
  }
  EXPECT_EQ(dir.Read("old.txt"), "old");
  EXPECT_TRUE(Extract("old.txt", "new"));
  EXPECT_EQ(dir.Read("old.txt"), "new");
}

TEST_F(OverwriteTest, ANameThatExistsAsAFolderCannotBeCreated) {
  dir.MakeFolder("taken");
  hooks.replaceAnswers = {{ReplaceDecision::Replace, ""}};
  EXPECT_FALSE(Extract("taken", "x"));
  // A folder under the name cannot be replaced even after a Replace answer, and userSkipped stays
  // false because the failure was not the user's choice.
  EXPECT_FALSE(userSkipped);
}

// Runs in the child: the Cancel answer ends the process with 255, and echo prints the question so
// EXPECT_EXIT can find "replace: ".
void CancelAtTheQuestion(const std::string& existing) {
  ScriptedHooks hooks;
  hooks.echo = true;
  hooks.replaceAnswers = {{ReplaceDecision::Cancel, ""}};
  ResetErrors();
  char name[NameBufferSize];
  strcpy(name, existing.c_str());
  FileHandle output;
  bool skipped = false;
  CreateOutputFile(&output, name, nullptr, 0, 0, skipped);
}

TEST(OverwriteDeathTest, CancelEndsWithTheUserBreakCode) {
  TempDir dir("moq_overwrite_cancel");
  dir.Write("old.txt", "old");
  EXPECT_EXIT(CancelAtTheQuestion(dir.Path("old.txt")), ::testing::ExitedWithCode(255), "replace: ");
  EXPECT_EQ(dir.Read("old.txt"), "old");
}

TEST(OverwriteCancelTest, BeforeAnyRunTheFileIsKept) {
  ScriptedHooks hooks;
  Errors() = ErrorState();  // exitOnBreak is still false
  TempDir dir;
  dir.Write("old.txt", "old");
  hooks.replaceAnswers = {{ReplaceDecision::Cancel, ""}};
  char name[NameBufferSize];
  strcpy(name, dir.Path("old.txt").c_str());
  bool skipped = false;
  FileHandle output;
  EXPECT_FALSE(CreateOutputFile(&output, name, nullptr, 0, 0, skipped));
  EXPECT_EQ(dir.Read("old.txt"), "old");
  // Restores the usual error state for the tests that follow.
  ResetErrors();
}

TEST(ShortNameClashTest, NoAliasesNoClash) {
  TempDir dir;
  dir.Write("plain.txt", "");
  // With no short-name alias in play, whether for an ordinary file or a missing one, there is
  // nothing to resolve and the result is false.
  EXPECT_FALSE(ResolveShortNameClash(dir.Path("plain.txt").c_str(), nullptr));
  EXPECT_FALSE(ResolveShortNameClash(dir.Path("missing.txt").c_str(), nullptr));
}

}  // namespace
