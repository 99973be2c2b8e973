#include "moq/cli_options.h"

#include <cstring>
#include <string>

#include "moq/cli_stub_path.h"

namespace {

// More threads than this only add memory: each packs a whole entry at once.
const int MaxThreads = 64;

struct CommandName {
  const char* name;
  CliCommand command;
};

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

bool IsSwitch(const char* arg) { return arg[0] == '-' && arg[1] != 0; }

// Which switches a command accepts; anything else is an error rather than
// being ignored, so that a typing mistake never extracts somewhere else.
struct SwitchSet {
  bool out = false, password = false, replace = false, quiet = false, method = false, solid = false;
  bool sfx = false, comment = false, headerPassword = false;
  bool volumes = false;  // -v, -vn
  bool exclude = false;  // -x
  bool json = false;     // -json
};

SwitchSet SwitchesOf(CliCommand command) {
  switch (command) {
    case CliCommand::Extract: return {.out = true, .password = true, .replace = true, .quiet = true};
    case CliCommand::Test:    return {.password = true, .quiet = true};
    case CliCommand::List:    return {.password = true, .json = true};
    case CliCommand::Add:
      return {.password = true, .quiet = true, .method = true, .solid = true, .sfx = true, .comment = true,
              .headerPassword = true, .volumes = true, .exclude = true};
    default:                  return {};
  }
}

class Parser {
public:
  Parser(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  CliParseResult Run() {
    CliParseResult result;
    CliOptions& o = result.options;
    if (argc_ < 2) return Done(result);
    const char* first = argv_[1];
    if (IsHelpSwitch(first)) {
      o.command = CliCommand::Help;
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
    if (o.command == CliCommand::None && first[0] == '-')
      return Fail(result, std::string("unknown switch ") + first + ": a command comes first");
    if (o.command == CliCommand::None)
      return Fail(result, std::string("unknown command '") + first + "'");

    const SwitchSet allowed = SwitchesOf(o.command);
    bool switchesEnded = false;
    bool haveArchive = false;
    for (index_ = 2; index_ < argc_; ++index_) {
      const char* arg = argv_[index_];
      if (!switchesEnded && std::strcmp(arg, "--") == 0) {
        switchesEnded = true;
        continue;
      }
      if (switchesEnded || arg[0] != '-' || arg[1] == 0) {
        if (!haveArchive) {
          o.archive = arg;
          haveArchive = true;
        } else if (!switchesEnded && arg[0] == '@' && arg[1] != 0) {
          o.listFiles.push_back({o.names.size(), arg + 1});
        } else {
          o.names.push_back(arg);
        }
        continue;
      }
      if (IsHelpSwitch(arg)) {
        o.helpFor = o.command;
        o.command = CliCommand::Help;
        return Done(result);
      }
      if (!ParseSwitch(arg, allowed, o, result.error)) return Fail(result, result.error);
    }
    if (!haveArchive) return Fail(result, "no archive name given");
    if (o.command == CliCommand::Add && o.names.empty() && o.listFiles.empty())
      return Fail(result, "no files to add given");
    if (o.oldNumbering && o.volumeSize == 0) return Fail(result, "-vn needs -vSIZE: it names volumes");
    if (!o.catalogFile.empty() && o.sfxStub.empty())
      return Fail(result, "-catalog needs -sfx: a catalog belongs to an installer");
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
    value = argv_[++index_];
    return true;
  }

  bool ParseSwitch(const char* arg, const SwitchSet& allowed, CliOptions& o, std::string& error) {
    const std::string unknown = std::string("unknown switch ") + arg + " for '" +
                                CliCommandName(o.command) + "'";
    const char letter = arg[1];
    if (letter == 'o' && allowed.out) return TakeValue(arg, 2, o.outDir, error);
    // The password is glued to its switch or absent (then it is asked
    // for): "-p NAME" must never take a name for the password.
    if (letter == 'p' && allowed.password) {
      o.passwordGiven = true;
      o.password = arg + 2;
      return true;
    }
    if (letter == 'h' && arg[2] == 'p' && allowed.headerPassword) {
      o.passwordGiven = true;
      o.encryptHeaders = true;
      o.password = arg + 3;
      return true;
    }
    if ((letter == 'y' || letter == 'n') && arg[2] == 0 && allowed.replace) {
      const ReplaceMode mode = letter == 'y' ? ReplaceMode::All : ReplaceMode::Never;
      if (o.replace != ReplaceMode::Ask && o.replace != mode) {
        error = "-y and -n exclude each other";
        return false;
      }
      o.replace = mode;
      return true;
    }
    if (letter == 'q' && arg[2] == 0 && allowed.quiet) {
      o.quiet = true;
      return true;
    }
    if (letter == 'm' && arg[2] == 't' && allowed.method) return TakeThreads(arg, o, error);
    if (letter == 'm' && allowed.method) {
      if (arg[2] == 'p') return TakePpm(arg, o, error);
      if (arg[2] >= '0' && arg[2] <= '5' && arg[3] == 0) {
        o.method = arg[2] - '0';
        return true;
      }
      error = std::string("bad method ") + arg + ": use -m0 to -m5";
      return false;
    }
    if (letter == 's' && arg[2] == 0 && allowed.solid) {
      o.solid = true;
      return true;
    }
    if (std::strcmp(arg, "-ta") == 0 && allowed.method) {
      o.accessTimes = true;
      return true;
    }
    if (std::strcmp(arg, "-os") == 0 && allowed.method) {
      o.streams = true;
      return true;
    }
    if (std::strcmp(arg, "-ow") == 0 && allowed.method) {
      o.security = true;
      return true;
    }
    if (std::strncmp(arg, "-sfx", 4) == 0 && allowed.sfx) {
      // Without a STUB (nothing glued to it, and nothing or a switch
      // after it) the installed stub.
      if (arg[4] == 0 && (index_ + 1 >= argc_ || IsSwitch(argv_[index_ + 1]))) {
        o.sfxStub = DefaultStubName;
        return true;
      }
      return TakeValue(arg, 4, o.sfxStub, error);
    }
    if (std::strncmp(arg, "-catalog", 8) == 0 && allowed.sfx) return TakeValue(arg, 8, o.catalogFile, error);
    if (letter == 'c' && allowed.comment) return TakeValue(arg, 2, o.commentFile, error);
    if (letter == 'x' && allowed.exclude) {
      std::string mask;
      if (!TakeValue(arg, 2, mask, error)) return false;
      o.excludes.push_back(mask);
      return true;
    }
    if (std::strcmp(arg, "-json") == 0 && allowed.json) {
      o.json = true;
      return true;
    }
    if (letter == 'v' && allowed.volumes) return TakeVolumes(arg, o, error);
    error = unknown;
    return false;
  }

  // -mtN or -mt N, N from 1 to MaxThreads.
  bool TakeThreads(const char* arg, CliOptions& o, std::string& error) {
    std::string value;
    if (!TakeValue(arg, 3, value, error)) return false;
    int threads = 0;
    for (const char c : value) {
      if (c < '0' || c > '9' || threads > MaxThreads) {
        threads = 0;
        break;
      }
      threads = threads * 10 + (c - '0');
    }
    if (threads < 1 || threads > MaxThreads) {
      error = std::string("bad thread count ") + value + ": use -mt1 to -mt" + std::to_string(MaxThreads);
      return false;
    }
    o.threads = threads;
    return true;
  }

  // -vn, or -vSIZE with an optional k, m or g (KiB, MiB, GiB), glued or as
  // the next argument.
  bool TakeVolumes(const char* arg, CliOptions& o, std::string& error) {
    if (std::strcmp(arg, "-vn") == 0) {
      o.oldNumbering = true;
      return true;
    }
    std::string value;
    if (!TakeValue(arg, 2, value, error)) return false;
    uint64_t size = 0;
    size_t i = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9' && size < (1ull << 40); i++)
      size = size * 10 + uint64_t(value[i] - '0');
    int shift = 0;
    if (i + 1 == value.size()) {
      const char unit = char(value[i] | 0x20);
      shift = unit == 'k' ? 10 : unit == 'm' ? 20 : unit == 'g' ? 30 : -1;
      i++;
    }
    // A terabyte per volume is more than any medium a set is split for.
    if (i == 0 || i != value.size() || size == 0 || shift < 0 || size >= (1ull << (40 - shift))) {
      error = "bad volume size " + value + ": use -vSIZE with k, m or g, as in -v100m";
      return false;
    }
    o.volumeSize = size << shift;
    return true;
  }

  // -mp, -mpORDER, -mpORDER:MB or -mp:MB.
  static bool TakePpm(const char* arg, CliOptions& o, std::string& error) {
    const char* p = arg + 3;
    const auto number = [&p](int& value) {
      if (*p < '0' || *p > '9') return false;
      for (value = 0; *p >= '0' && *p <= '9' && value < 1000; ++p) value = value * 10 + (*p - '0');
      return true;
    };
    int order = 0;
    int megabytes = 0;
    const bool hasOrder = number(order);
    const bool hasColon = *p == ':';
    if (hasColon) ++p;
    const bool hasMegabytes = hasColon && number(megabytes);
    const bool orderOk = !hasOrder || (order >= 2 && order <= 64);
    const bool megabytesOk = hasColon ? hasMegabytes && megabytes >= 1 && megabytes <= 256 : true;
    if (*p != 0 || !orderOk || !megabytesOk) {
      error = std::string("bad method ") + arg + ": use -mp[ORDER][:MB], ORDER 2..64, MB 1..256";
      return false;
    }
    o.method = 5;
    o.ppm = true;
    o.ppmOrder = order;
    o.ppmMegabytes = megabytes;
    return true;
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
  return "";
}
