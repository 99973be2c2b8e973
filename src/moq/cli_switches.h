// Every switch of the moq commands in one table: how it is spelled, which
// commands take it, how it takes its value, the line of the help page that
// explains it, and what it sets. Parsing reads the table; a test holds the
// help pages (help/help.txt, which also makes the manual page) to it, so
// that a switch is added in one place and cannot go unexplained.
#pragma once

#include <span>
#include <string>

#include "moq/cli_options.h"

// The commands that take a switch.
struct CommandSet {
  bool extract = false;
  bool test = false;
  bool list = false;
  bool add = false;

  bool Has(CliCommand command) const;
};

enum class SwitchValue {
  None,         // the spelling alone: "-q"
  Glued,        // whatever follows the spelling, maybe nothing: "-pSECRET", "-p"
  GluedOrNext,  // glued, or the next argument when nothing is glued: "-oDIR", "-o DIR"
  // As GluedOrNext, but the value is empty when nothing is glued and the
  // next argument is absent or a switch: "-sfx" alone.
  GluedOrNextIfName,
};

// A switch as it was typed.
struct SwitchUse {
  const char* arg;    // the whole argument: "-m5", "-o"
  std::string value;  // its value, by the switch's SwitchValue
};

struct SwitchRow {
  const char* spelling;  // without value: "-m", "-sfx"
  CommandSet commands;
  SwitchValue value;
  // The switch as its help line shows it, at the line's start ("-o DIR");
  // a second line when the switch has two ("-m0", "-m1 .. -m5").
  const char* help[2];
  // Takes the value into the options; false with `error` set (one line,
  // without "moq: ") when the value is not one the switch takes.
  bool (*apply)(const SwitchUse& use, CliOptions& options, std::string& error);
};

// The table, in the order in which spellings are tried: a spelling that
// begins another ("-m" and "-mt") comes after it.
std::span<const SwitchRow> Switches();

// The switch that `arg` spells for `command`; null when there is none.
const SwitchRow* FindSwitch(const char* arg, CliCommand command);
