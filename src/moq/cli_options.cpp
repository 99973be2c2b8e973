/*
 * Turns argv into CliOptions in one pass of a Parser, which keeps its position in index_ so that a
 * switch can take the following argument as its value. The first argument chooses help, version or
 * a command letter. The later arguments become the archive, names, @FILE lists or switches, and
 * each switch is looked up per command with FindSwitch and applied by that row's apply. Checks
 * that depend on several switches or on the command run after the pass. CliCommandName reads the
 * same Commands table backwards.
 */
#include "moq/cli_options.h"

#include <cstring>
#include <string>

#include "moq/cli_switches.h"

namespace {

struct CommandName {
  const char* name;
  CliCommand command;
};

// Shared by parsing and by CliCommandName; each letter appears once, and a match must be exact, so
// "X" or "xx" is unknown.
const CommandName Commands[] = {
    {"x", CliCommand::Extract},
    {"t", CliCommand::Test},
    {"l", CliCommand::List},
    {"a", CliCommand::Add},
};

bool IsHelpSwitch(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "-?") == 0 || std::strcmp(arg, "/?") == 0;
}

// A lone "-" is not a switch, so it can stand as a value or a name.
bool IsSwitch(const char* arg) { return arg[0] == '-' && arg[1] != 0; }

class Parser {
public:
  Parser(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  CliParseResult Run() {
    CliParseResult result;
    CliOptions& o = result.options;
    // With no arguments the parse still succeeds, and the command stays None.
    if (argc_ < 2) return Done(result);
    const char* first = argv_[1];
    if (IsHelpSwitch(first)) {
      o.command = CliCommand::Help;
      // "moq --help x" sets helpFor to Extract; an unknown word after the help switch is ignored
      // and leaves None.
      if (argc_ > 2)
        for (const CommandName& c : Commands)
          if (std::strcmp(argv_[2], c.name) == 0) o.helpFor = c.command;
      return Done(result);
    }
    if (std::strcmp(first, "--version") == 0) {
      o.command = CliCommand::Version;
      return Done(result);
    }
    for (const CommandName& c : Commands)
      if (std::strcmp(first, c.name) == 0) o.command = c.command;
    // A first argument that starts with '-' gets its own message, because the user most likely put
    // a switch before the command.
    if (o.command == CliCommand::None && first[0] == '-')
      return Fail(result, std::string("unknown switch ") + first + ": a command comes first");
    if (o.command == CliCommand::None)
      return Fail(result, std::string("unknown command '") + first + "'");

    bool switchesEnded = false;
    bool haveArchive = false;
    // index_ is a member so that TakeValue can step past a value it uses and the loop will not
    // read that value again.
    for (index_ = 2; index_ < argc_; ++index_) {
      const char* arg = argv_[index_];
      if (!switchesEnded && std::strcmp(arg, "--") == 0) {
        switchesEnded = true;
        continue;
      }
      // After "--", a lone "-" or any argument without a leading '-' is positional. The first
      // positional argument is always the archive, even when it starts with '@'.
      if (switchesEnded || arg[0] != '-' || arg[1] == 0) {
        if (!haveArchive) {
          o.archive = arg;
          haveArchive = true;
        } else if (!switchesEnded && arg[0] == '@' && arg[1] != 0) {
          // The position names.size() is recorded so that the list's names are spliced in here
          // later. After "--", "@f" is an ordinary name.
          o.listFiles.push_back({o.names.size(), arg + 1});
        } else {
          o.names.push_back(arg);
        }
        continue;
      }
      // "moq x -h" gives help for x; the arguments that follow are not checked.
      if (IsHelpSwitch(arg)) {
        o.helpFor = o.command;
        o.command = CliCommand::Help;
        return Done(result);
      }
      if (!ParseSwitch(arg, o, result.error)) return Fail(result, result.error);
    }
    if (!haveArchive) return Fail(result, "no archive name given");
    // List files count as files to add, because their contents are not read until after parsing.
    if (o.command == CliCommand::Add && o.names.empty() && o.listFiles.empty())
      return Fail(result, "no files to add given");
    if (o.oldNumbering && o.volumeSize == 0) return Fail(result, "-vn needs -vSIZE: it names volumes");
    if (!o.catalogFile.empty() && o.sfxStub.empty())
      return Fail(result, "-catalog needs -sfx: a catalog belongs to an installer");
    // Both checks reject names given to l, whether plain or through @FILE.
    if (o.command == CliCommand::List && !o.names.empty())
      return Fail(result, "unexpected argument '" + o.names[0] + "'");
    if (o.command == CliCommand::List && !o.listFiles.empty())
      return Fail(result, "unexpected argument '@" + o.listFiles[0].path + "'");
    return Done(result);
  }

private:
  static CliParseResult& Done(CliParseResult& r) {
    r.ok = true;
    return r;
  }
  static CliParseResult& Fail(CliParseResult& r, const std::string& error) {
    r.ok = false;
    r.error = error;
    return r;
  }

  // A switch with a value takes it glued ("-oDIR") or as the next argument
  // ("-o DIR").
  bool TakeValue(const char* arg, size_t prefixLength, std::string& value, std::string& error) {
    if (arg[prefixLength] != 0) {
      value = arg + prefixLength;
      return true;
    }
    if (index_ + 1 >= argc_) {
      error = std::string("switch ") + arg + " needs a value";
      return false;
    }
    // The value is the next argument ("-o DIR"), and index_ moves onto it.
    value = argv_[++index_];
    return true;
  }

  // Anything a command does not take is an error rather than being
  // ignored, so that a typing mistake never extracts somewhere else.
  bool ParseSwitch(const char* arg, CliOptions& o, std::string& error) {
    const SwitchRow* row = FindSwitch(arg, o.command);
    if (row == nullptr) {
      error = std::string("unknown switch ") + arg + " for '" + CliCommandName(o.command) + "'";
      return false;
    }
    const size_t length = std::strlen(row->spelling);
    SwitchUse use{arg, {}};
    switch (row->value) {
      case SwitchValue::None:
        break;
      case SwitchValue::Glued:
        use.value = arg + length;
        break;
      case SwitchValue::GluedOrNextIfName:
        // A bare switch takes the next argument only when one exists and is not a switch: "-s -y"
        // leaves -s with no value, while "-s 10m" takes "10m".
        if (arg[length] == 0 && (index_ + 1 >= argc_ || IsSwitch(argv_[index_ + 1]))) break;
        [[fallthrough]];
      case SwitchValue::GluedOrNext:
        if (!TakeValue(arg, length, use.value, error)) return false;
        break;
    }
    return row->apply(use, o, error);
  }

  int argc_;
  const char* const* argv_;
  int index_ = 0;
};

}  // namespace

CliParseResult ParseCliArguments(int argc, const char* const* argv) {
  return Parser(argc, argv).Run();
}

const char* CliCommandName(CliCommand command) {
  for (const CommandName& c : Commands)
    if (c.command == command) return c.name;
  // Help, Version and None have no letter.
  return "";
}
