#include "moq/cli_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "moq/cli_help.h"
#include "report/errors.h"

namespace {

// The label of a help page's line "  -NAME  text" (or "  -NAME text" when
// the text starts with a lower-case letter or "("), read the way the manual
// page's generator reads it: it ends at the first blank that is followed by
// another blank or by such a text.
bool HelpItemLabel(const std::string& line, std::string& label) {
  if (line.size() < 4 || line.compare(0, 3, "  -") != 0 || std::isspace(uint8_t(line[3]))) return false;
  for (size_t end = 4; end + 1 < line.size(); end++) {
    const char next = line[end + 1];
    if (line[end] == ' ' && (next == ' ' || next == '(' || (next >= 'a' && next <= 'z'))) {
      label = line.substr(2, end - 2);
      return true;
    }
  }
  return false;
}

// The switches a help page explains.
std::vector<std::string> HelpLabels(const char* page) {
  std::vector<std::string> labels;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    std::string label;
    if (HelpItemLabel(line, label)) labels.push_back(label);
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

std::vector<std::string> TableLabels(CliCommand command) {
  std::vector<std::string> labels;
  for (const SwitchRow& row : Switches())
    if (row.commands.Has(command))
      for (const char* label : row.help)
        if (label != nullptr) labels.push_back(label);
  std::sort(labels.begin(), labels.end());
  return labels;
}

// A switch added to the table and not to the help page, or left on the
// page after it went, fails here.
TEST(CliSwitches, EveryCommandsHelpExplainsExactlyItsSwitches) {
  for (const CliCommand command : {CliCommand::Extract, CliCommand::Test, CliCommand::List, CliCommand::Add})
    EXPECT_EQ(HelpLabels(CliHelpText(command)), TableLabels(command)) << CliCommandName(command);
}

// The help line belongs to the switch it stands beside in the table.
TEST(CliSwitches, HelpLabelsBeginWithTheirSpelling) {
  for (const SwitchRow& row : Switches())
    for (const char* label : row.help)
      if (label != nullptr) {
        EXPECT_EQ(std::string(label).rfind(row.spelling, 0), 0u) << label;
      }
}

// A spelling that begins a later one would hide it ("-m" before "-mt").
TEST(CliSwitches, NoSpellingHidesALaterOne) {
  const auto table = Switches();
  for (size_t i = 0; i < table.size(); i++)
    for (size_t j = i + 1; j < table.size(); j++) {
      const std::string earlier = table[i].spelling, later = table[j].spelling;
      const bool shared = (table[i].commands.extract && table[j].commands.extract) ||
                          (table[i].commands.test && table[j].commands.test) ||
                          (table[i].commands.list && table[j].commands.list) ||
                          (table[i].commands.add && table[j].commands.add);
      if (shared && table[i].value != SwitchValue::None) {
        EXPECT_NE(later.rfind(earlier, 0), 0u) << earlier << " hides " << later;
      }
    }
}

TEST(CliSwitches, HelpListsTheExitCodesOfTheErrorState) {
  std::string expected = "Exit codes:";
  for (const ExitCodeMeaning& entry : ExitCodeMeanings)
    expected += " " + std::to_string(int(entry.code)) + " " + entry.meaning + ",";
  expected.back() = '.';
  std::string general = CliHelpText(CliCommand::None);
  std::replace(general.begin(), general.end(), '\n', ' ');
  EXPECT_NE(general.find(expected), std::string::npos) << expected;
}

}  // namespace
