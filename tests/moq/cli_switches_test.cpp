#include "moq/cli_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "moq/cli_help.h"
#include "report/errors.h"

namespace {

// The switches a help page explains: its lines "  -NAME  text", read the
// way the manual page's generator reads them.
std::vector<std::string> HelpLabels(const char* page) {
  static const std::regex item(R"(  (-\S.*?)(?: {2,}| (?=[a-z(]))(.*))");
  std::vector<std::string> labels;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, item)) labels.push_back(match[1]);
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
