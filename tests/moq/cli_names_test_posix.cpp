/*
 * Checks on POSIX that entry names stored with backslashes are shown with slashes. This holds for
 * DisplayedEntryName and for the lines TerminalHooks writes when it starts or adds an entry.
 */
#include "moq/cli_names.h"

#include <gtest/gtest.h>

#include "moq/cli_terminal_hooks.h"
#include "report/hooks.h"

namespace {

// Collects both output streams into one string. It offers no terminal, a fixed width, a clock
// stuck at zero and no interrupt.
class RecordingConsole : public ConsoleIo {
public:
  void Write(bool toError, const std::string& text) override { out += text; }
  bool CanAsk() override { return false; }
  bool ReadLine(std::string& line, bool echo) override { return false; }
  unsigned Width() override { return 80; }
  uint64_t NowMilliseconds() override { return 0; }
  bool TakeInterrupt() override { return false; }
  std::string out;
};

TEST(EntryNamesShown, SlashesBetweenFolderNames) {
  EXPECT_EQ(DisplayedEntryName("src\\sub\\b.txt"), "src/sub/b.txt");
  EXPECT_EQ(DisplayedEntryName("plain.txt"), "plain.txt");
  // Multi-byte UTF-8 characters pass unchanged; only the separator is replaced.
  EXPECT_EQ(DisplayedEntryName("d\xc3\xa9j\xc3\xa0\\\xe6\x97\xa5.txt"), "d\xc3\xa9j\xc3\xa0/\xe6\x97\xa5.txt");

  // What moq x, t and a print for each entry.
  Interaction().cancelState = CancelState::Running;
  RecordingConsole console;
  TerminalHooks hooks(TerminalSettings{}, console);
  // A file start without the skip flag prints "Extracting", ShowWork prints "Adding", and both
  // convert the name.
  hooks.ReportFileStart("src\\sub\\b.txt", false);
  hooks.ShowWork(10, 5, "src\\c.txt");
  EXPECT_EQ(console.out, "Extracting src/sub/b.txt\nAdding src/c.txt\n");
}

}  // namespace
