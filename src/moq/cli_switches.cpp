/*
 * Holds the table of moq switches and the handlers its rows point to. Each handler checks one
 * switch's value and writes it into CliOptions, or sets a one-line error and returns false.
 * FindSwitch walks the table in order and takes the first row that the command accepts and whose
 * spelling begins the argument. A longer spelling must therefore come before any shorter one it
 * starts with: -mt and -mp before -m, -sfx before -s, -vn before -v, -catalog before -c.
 */
#include "moq/cli_switches.h"

#include <cstring>

#include "moq/cli_stub_path.h"

namespace {

// More threads than this only add memory: each packs or decodes with a
// window of its own.
const int MaxThreads = 64;

// A switch that turns one option on.
template <bool CliOptions::*Flag>
bool SetFlag(const SwitchUse&, CliOptions& o, std::string&) {
  // Each instantiation is bound to one bool member, so every flag row gets its own function
  // pointer from the one template.
  o.*Flag = true;
  return true;
}

// A switch whose value is the option, as typed.
template <std::string CliOptions::*Text>
bool SetText(const SwitchUse& use, CliOptions& o, std::string&) {
  o.*Text = use.value;
  return true;
}

// The password is glued to its switch or absent (then it is asked for):
// "-p NAME" must never take a name for the password.
bool SetPassword(const SwitchUse& use, CliOptions& o, std::string&) {
  // Marked as given even when nothing is glued: -p alone leaves passwordGiven true with an empty
  // password.
  o.passwordGiven = true;
  o.password = use.value;
  return true;
}

bool SetHeaderPassword(const SwitchUse& use, CliOptions& o, std::string& error) {
  // Header encryption goes on first; the password itself then follows the -p rules.
  o.encryptHeaders = true;
  return SetPassword(use, o, error);
}

bool SetReplace(ReplaceMode mode, CliOptions& o, std::string& error) {
  // Ask means neither switch was seen yet; repeating the same one passes, so -y -y is accepted and
  // -y -n fails.
  if (o.replace != ReplaceMode::Ask && o.replace != mode) {
    error = "-y and -n exclude each other";
    return false;
  }
  o.replace = mode;
  return true;
}

bool SetReplaceAll(const SwitchUse&, CliOptions& o, std::string& error) {
  return SetReplace(ReplaceMode::All, o, error);
}

bool SetReplaceNever(const SwitchUse&, CliOptions& o, std::string& error) {
  return SetReplace(ReplaceMode::Never, o, error);
}

// -mtN or -mt N, N from 1 to MaxThreads.
bool SetThreads(const SwitchUse& use, CliOptions& o, std::string& error) {
  int threads = 0;
  for (const char c : use.value) {
    // A non-digit, or a count already past MaxThreads before the next digit, forces 0 and so the
    // error below; this keeps a long digit run from overflowing: "1000" reaches 100 before its
    // last digit and stops.
    if (c < '0' || c > '9' || threads > MaxThreads) {
      threads = 0;
      break;
    }
    threads = threads * 10 + (c - '0');
  }
  // An empty value leaves 0 and is refused like -mt0; -mt64 is the largest count accepted.
  if (threads < 1 || threads > MaxThreads) {
    error = "bad thread count " + use.value + ": use -mt1 to -mt" + std::to_string(MaxThreads);
    return false;
  }
  o.threads = threads;
  return true;
}

// -mp, -mpORDER, -mpORDER:MB or -mp:MB.
bool SetPpm(const SwitchUse& use, CliOptions& o, std::string& error) {
  const char* p = use.value.c_str();
  // Reads digits at p and moves p past them; false when p is not at a digit. Reading stops once
  // value reaches 1000, leaving the rest for the end check to refuse.
  const auto number = [&p](int& value) {
    if (*p < '0' || *p > '9') return false;
    for (value = 0; *p >= '0' && *p <= '9' && value < 1000; ++p) value = value * 10 + (*p - '0');
    return true;
  };
  int order = 0;
  int megabytes = 0;
  const bool hasOrder = number(order);
  // Both parts are optional, but a colon must be followed by a number: -mp: is refused, while -mp
  // alone gives order 0 and 0 megabytes.
  const bool hasColon = *p == ':';
  if (hasColon) ++p;
  const bool hasMegabytes = hasColon && number(megabytes);
  const bool orderOk = !hasOrder || (order >= 2 && order <= 64);
  const bool megabytesOk = hasColon ? hasMegabytes && megabytes >= 1 && megabytes <= 256 : true;
  // Anything left unread, such as a letter or a second colon, is refused; -mp6:16 passes with
  // order 6 and 16 megabytes.
  if (*p != 0 || !orderOk || !megabytesOk) {
    error = std::string("bad method ") + use.arg + ": use -mp[ORDER][:MB], ORDER 2..64, MB 1..256";
    return false;
  }
  o.method = 5;
  o.ppm = true;
  o.ppmOrder = order;
  o.ppmMegabytes = megabytes;
  return true;
}

bool SetMethod(const SwitchUse& use, CliOptions& o, std::string& error) {
  // Exactly one digit from 0 to 5: -m alone, -m6 and -m10 are all refused.
  if (use.value.size() != 1 || use.value[0] < '0' || use.value[0] > '5') {
    error = std::string("bad method ") + use.arg + ": use -m0 to -m5";
    return false;
  }
  o.method = use.value[0] - '0';
  return true;
}

// Without a STUB, the installed stub.
bool SetStub(const SwitchUse& use, CliOptions& o, std::string&) {
  // An empty value, -sfx with no stub name, selects DefaultStubName; any other value is stored as
  // typed.
  o.sfxStub = use.value.empty() ? DefaultStubName : use.value;
  return true;
}

bool AddExclude(const SwitchUse& use, CliOptions& o, std::string&) {
  o.excludes.push_back(use.value);
  return true;
}

// SIZE with an optional k, m or g (KiB, MiB, GiB), from 1 byte to below a
// terabyte: more than any medium a set is split for, or any group worth
// coding as one.
bool ParseByteSize(const std::string& value, uint64_t& bytes) {
  uint64_t size = 0;
  size_t i = 0;
  // A digit is taken only while size is below 2^40, so size stays under 2^44 and cannot overflow;
  // digits left unread fail the check below.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9' && size < (1ull << 40); i++)
    size = size * 10 + uint64_t(value[i] - '0');
  int shift = 0;
  // Exactly one character after the digits is read as a unit; OR-ing 0x20 folds ASCII uppercase,
  // so 64M works like 64m, and any other character gives -1.
  if (i + 1 == value.size()) {
    const char unit = char(value[i] | 0x20);
    shift = unit == 'k' ? 10 : unit == 'm' ? 20 : unit == 'g' ? 30 : -1;
    i++;
  }
  // No digits, leftovers, zero or a result of 2^40 bytes or more are refused: 100m gives 100 << 20
  // = 104857600 bytes, 1023g passes, 1024g fails.
  if (i == 0 || i != value.size() || size == 0 || shift < 0 || size >= (1ull << (40 - shift))) return false;
  bytes = size << shift;
  return true;
}

bool SetVolumeSize(const SwitchUse& use, CliOptions& o, std::string& error) {
  // ParseByteSize writes bytes only on success, so a rejected value leaves volumeSize unchanged.
  if (ParseByteSize(use.value, o.volumeSize)) return true;
  error = "bad volume size " + use.value + ": use -vSIZE with k, m or g, as in -v100m";
  return false;
}

// -s alone: solid in groups of the builder's default size.
bool SetSolid(const SwitchUse& use, CliOptions& o, std::string& error) {
  o.solid = true;
  // With no size, solidGroupSize keeps its value; a given size goes through the same limits as -v.
  if (use.value.empty() || ParseByteSize(use.value, o.solidGroupSize)) return true;
  error = "bad solid group size " + use.value + ": use -sSIZE with k, m or g, as in -s64m";
  return false;
}

const CommandSet Extracting = {.extract = true};
const CommandSet Adding = {.add = true};
const CommandSet WithProgress = {.extract = true, .test = true, .add = true};  // the commands that show progress
const CommandSet Every = {.extract = true, .test = true, .list = true, .add = true};

// Only the -m row fills the second help entry; every other row leaves it null.
const SwitchRow Table[] = {
    {.spelling = "-o", .commands = Extracting, .value = SwitchValue::GluedOrNext, .help = {"-o DIR"},
     .apply = SetText<&CliOptions::outDir>},
    {.spelling = "-p", .commands = Every, .value = SwitchValue::Glued, .help = {"-p[PASSWORD]"},
     .apply = SetPassword},
    {.spelling = "-hp", .commands = Adding, .value = SwitchValue::Glued, .help = {"-hp[PASSWORD]"},
     .apply = SetHeaderPassword},
    {.spelling = "-y", .commands = Extracting, .value = SwitchValue::None, .help = {"-y"},
     .apply = SetReplaceAll},
    {.spelling = "-n", .commands = Extracting, .value = SwitchValue::None, .help = {"-n"},
     .apply = SetReplaceNever},
    {.spelling = "-q", .commands = WithProgress, .value = SwitchValue::None, .help = {"-q"},
     .apply = SetFlag<&CliOptions::quiet>},
    {.spelling = "-mt", .commands = WithProgress, .value = SwitchValue::GluedOrNext, .help = {"-mtN"},
     .apply = SetThreads},
    {.spelling = "-mp", .commands = Adding, .value = SwitchValue::Glued, .help = {"-mp[ORDER][:MB]"},
     .apply = SetPpm},
    {.spelling = "-m", .commands = Adding, .value = SwitchValue::Glued, .help = {"-m0", "-m1 .. -m5"},
     .apply = SetMethod},
    {.spelling = "-ta", .commands = Adding, .value = SwitchValue::None, .help = {"-ta"},
     .apply = SetFlag<&CliOptions::accessTimes>},
    {.spelling = "-os", .commands = Adding, .value = SwitchValue::None, .help = {"-os"},
     .apply = SetFlag<&CliOptions::streams>},
    {.spelling = "-ow", .commands = Adding, .value = SwitchValue::None, .help = {"-ow"},
     .apply = SetFlag<&CliOptions::security>},
    {.spelling = "-sfx", .commands = Adding, .value = SwitchValue::GluedOrNextIfName, .help = {"-sfx STUB"},
     .apply = SetStub},
    {.spelling = "-s", .commands = Adding, .value = SwitchValue::Glued, .help = {"-s[SIZE]"},
     .apply = SetSolid},
    {.spelling = "-catalog", .commands = Adding, .value = SwitchValue::GluedOrNext, .help = {"-catalog FILE"},
     .apply = SetText<&CliOptions::catalogFile>},
    {.spelling = "-c", .commands = Adding, .value = SwitchValue::GluedOrNext, .help = {"-c FILE"},
     .apply = SetText<&CliOptions::commentFile>},
    {.spelling = "-x", .commands = Adding, .value = SwitchValue::GluedOrNext, .help = {"-x MASK"},
     .apply = AddExclude},
    {.spelling = "-json", .commands = {.list = true}, .value = SwitchValue::None, .help = {"-json"},
     .apply = SetFlag<&CliOptions::json>},
    {.spelling = "-vn", .commands = Adding, .value = SwitchValue::None, .help = {"-vn"},
     .apply = SetFlag<&CliOptions::oldNumbering>},
    {.spelling = "-v", .commands = Adding, .value = SwitchValue::GluedOrNext, .help = {"-vSIZE"},
     .apply = SetVolumeSize},
};

}  // namespace

// Any command other than the four named ones takes no switch.
bool CommandSet::Has(CliCommand command) const {
  switch (command) {
    case CliCommand::Extract: return extract;
    case CliCommand::Test:    return test;
    case CliCommand::List:    return list;
    case CliCommand::Add:     return add;
    default:                  return false;
  }
}

std::span<const SwitchRow> Switches() {
  return Table;
}

const SwitchRow* FindSwitch(const char* arg, CliCommand command) {
  for (const SwitchRow& row : Table) {
    if (!row.commands.Has(command)) continue;
    const size_t length = std::strlen(row.spelling);
    if (std::strncmp(arg, row.spelling, length) != 0) continue;
    // strncmp compared only the spelling's length; a None switch must also end there, so -yes does
    // not match -y, while other switches keep what follows as their value.
    if (row.value == SwitchValue::None && arg[length] != 0) continue;
    return &row;
  }
  return nullptr;
}
