// The moq command line: one command letter, its switches and its names.
// Parsing is pure: it never touches files or the terminal, so every rule of
// the syntax is testable on its own. Switches may come before, between or
// after the names; "--" ends the switches. A name "@FILE" (before "--")
// stands for the names listed in FILE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class CliCommand {
  None,     // nothing given: show the general help
  Help,     // moq --help, or moq CMD --help (then `helpFor` names CMD)
  Version,  // moq --version
  Extract,  // moq x
  Test,     // moq t
  List,     // moq l
  Add,      // moq a
};

// How the replace question is answered when an output file exists.
enum class ReplaceMode {
  Ask,     // ask on a terminal; without one the answer is "no"
  All,     // -y
  Never,   // -n
};

// A file that lists names: its names go in where it was given, before
// names[at].
struct ListFile {
  size_t at = 0;
  std::string path;
};

struct CliOptions {
  CliCommand command = CliCommand::None;
  CliCommand helpFor = CliCommand::None;  // with Help: the command asked about
  std::string archive;
  std::vector<std::string> names;  // x, t: entry masks; a: files and folders to add
  std::vector<ListFile> listFiles; // @FILE among the names: more names, one a line
  std::vector<std::string> excludes;  // a -x MASK: names left out
  std::string outDir;              // x -o
  std::string password;            // -pPASSWORD (x, t, l, a), -hpPASSWORD (a)
  bool passwordGiven = false;      // -p or -hp, with or without a value
  bool encryptHeaders = false;     // a -hp
  ReplaceMode replace = ReplaceMode::Ask;
  bool quiet = false;              // -q: no progress bar, no per-entry lines
  bool json = false;               // l -json: one JSON document
  int method = -1;                 // a -m0..-m5; -1 when not given; 5 with -mp
  bool ppm = false;                // a -mp[ORDER][:MB]: every entry coded with the PPM model
  int ppmOrder = 0;                // its ORDER (2..64) and MB (1..256); 0 when not given
  int ppmMegabytes = 0;
  bool solid = false;              // a -s[SIZE]
  uint64_t solidGroupSize = 0;     // its SIZE[k|m|g]: input per solid group; 0 when not given
  bool accessTimes = false;        // a -ta: store last access times too
  bool streams = false;            // a -os: store named streams (extended attributes off Windows)
  bool security = false;           // a -ow: store security descriptors (Windows)
  int threads = 0;                 // a -mtN: threads that pack or decode; 0: one per core
  std::string sfxStub;             // a -sfx STUB
  std::string commentFile;         // a -c FILE: the archive comment (installer script)
  std::string catalogFile;         // a -catalog FILE: message catalog behind the -sfx stub
  uint64_t volumeSize = 0;         // a -vSIZE[k|m|g]: split into volumes of SIZE bytes
  bool oldNumbering = false;       // a -vn: volumes named .m00, .m01 ... instead of .partN
};

struct CliParseResult {
  bool ok = false;
  std::string error;  // when !ok: one line saying what is wrong, without "moq: "
  CliOptions options;
};

// Parses argv[1..argc-1]; argv[0] is the program's own name and ignored.
CliParseResult ParseCliArguments(int argc, const char* const* argv);

// The letter of a command as typed ("x", "t", "l", "a"), empty for others.
const char* CliCommandName(CliCommand command);
