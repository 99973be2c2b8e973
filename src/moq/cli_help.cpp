#include "moq/cli_help.h"

namespace {

const char GeneralHelp[] =
    "Usage: moq COMMAND ARCHIVE [SWITCHES] [NAMES...]\n"
    "\n"
    "Creates, lists, tests and extracts archives and installers.\n"
    "\n"
    "Commands:\n"
    "  a   add files and folders to a new archive or installer\n"
    "  x   extract with full paths\n"
    "  t   test: decode and check every entry, write nothing\n"
    "  l   list the entries and the archive's facts\n"
    "\n"
    "moq COMMAND --help explains the switches of a command.\n"
    "moq --version shows the version.\n"
    "\n"
    "Exit codes: 0 success, 1 warning, 2 fatal error or bad command line,\n"
    "3 CRC error, 5 write error, 6 open error, 8 out of memory,\n"
    "9 create error, 255 cancelled.\n";

const char ExtractHelp[] =
    "Usage: moq x ARCHIVE [-o DIR] [-p[PASSWORD]] [-y | -n] [-q] [MASKS...]\n"
    "\n"
    "Extracts the entries of ARCHIVE (a plain archive or an installer made\n"
    "with -sfx) with their full paths. Names that try to leave the\n"
    "destination are cut back to a path inside it. A set of volumes is\n"
    "read from its first volume on; a missing volume is asked for.\n"
    "Stored streams (moq a -os) are written as alternate data streams on\n"
    "Windows and as extended attributes \"user.NAME\" elsewhere, where the\n"
    "file system has them (else they are left out silently). Security\n"
    "descriptors (moq a -ow) are left alone; the installer sets them.\n"
    "\n"
    "  -o DIR       extract into DIR instead of the current folder\n"
    "  -p[PASSWORD] password of encrypted entries, glued to -p. Without a\n"
    "               value it is typed at the terminal without echo, or read\n"
    "               as one line from standard input when that is not a\n"
    "               terminal. Without -p a terminal is asked when needed.\n"
    "  -y           replace existing files without asking\n"
    "  -n           never replace existing files (skip those entries)\n"
    "               Without -y or -n a terminal is asked; with no terminal\n"
    "               the answer is no, and nothing waits for input.\n"
    "  -q           quiet: no progress bar and no per-entry lines\n"
    "  MASKS        extract only entries that match one of these masks\n"
    "               (wildcards * and ?; a folder name selects its contents);\n"
    "               default: every entry\n"
    "\n"
    "Error lines go to standard error. The exit code says how it went (moq --help).\n";

const char TestHelp[] =
    "Usage: moq t ARCHIVE [-p[PASSWORD]] [-q] [MASKS...]\n"
    "\n"
    "Decodes every entry (or those matching MASKS) and compares its CRC,\n"
    "writing nothing. Messages and exit codes are those of moq x.\n"
    "\n"
    "  -p[PASSWORD] password of encrypted entries, as for moq x\n"
    "  -q           quiet: no progress bar and no per-entry lines\n";

const char ListHelp[] =
    "Usage: moq l ARCHIVE [-p[PASSWORD]]\n"
    "\n"
    "Lists one line per entry: attributes, size, packed size, ratio, date\n"
    "and time, CRC-32, method, flags and name. Flags: S solid (continues\n"
    "the previous entry), E encrypted, < and > split into the previous and\n"
    "next volume, U Unicode name. Then the totals and the archive's facts:\n"
    "where it starts in the file (SFX offset), solid, volume, comment,\n"
    "and the comment's text. Control characters are shown escaped.\n"
    "\n"
    "  -p[PASSWORD] password of an archive whose headers are encrypted, as\n"
    "               for moq x\n";

const char AddHelp[] =
    "Usage: moq a ARCHIVE [-m0..-m5 | -mp[ORDER][:MB]] [-s] [-mtN] [-ta] [-os] [-ow]\n"
    "             [-p[PASSWORD] | -hp[PASSWORD]] [-sfx STUB [-catalog FILE]] [-c FILE]\n"
    "             [-vSIZE [-vn]] [-q] FILES...\n"
    "\n"
    "Creates ARCHIVE from FILES; folders are added with everything in them.\n"
    "Names are stored as given, without a drive, leading separators or\n"
    "\"..\" parts. Times are kept to 100 ns, attributes and Unicode names\n"
    "are kept, files of 4 GiB and more are supported. An existing ARCHIVE\n"
    "is replaced.\n"
    "\n"
    "The same files give the same archive, byte for byte, whatever the\n"
    "number of threads or the order in which folders list their files.\n"
    "With SOURCE_DATE_EPOCH set (seconds since 1970 UTC), no stored time is\n"
    "later than it, so copied or touched files give the same archive too.\n"
    "Encrypted archives (-p, -hp) are the exception: each gets a fresh\n"
    "random salt, so no two are alike.\n"
    "\n"
    "  -m0          store without compression\n"
    "  -m1 .. -m5   compress, from fastest (-m1) to best (-m5); default -m3;\n"
    "               -m5 tries context modelling (PPM) on each file too\n"
    "  -mp[ORDER][:MB]  compress every file with context modelling: best\n"
    "               for text; ORDER 2..64 (default 6), model memory MB 1..256\n"
    "               (default 64), which extraction needs as well\n"
    "  -s           solid: entries share one compression state, which packs\n"
    "               many small similar files much better\n"
    "  -mtN         pack with N threads (1..64); default: one per core\n"
    "  -ta          store last access times too (they change whenever a\n"
    "               file is read, so they are left out by default)\n"
    "  -os          store each file's named streams: alternate data streams\n"
    "               on Windows, extended attributes \"user.NAME\" elsewhere\n"
    "               (as stream NAME). Streams over 16 MiB are left out.\n"
    "               Encrypted with the data under -p or -hp\n"
    "  -ow          store each file's security descriptor (owner, group,\n"
    "               access list; audit list with the privilege for it).\n"
    "               Windows only; the installer sets them again, moq x not\n"
    "  -p[PASSWORD] encrypt the files' data with AES-128 under PASSWORD (glued\n"
    "               to -p, at most 127 bytes). Without a value it is typed\n"
    "               twice at the terminal without echo, or read as one line\n"
    "               from standard input when that is not a terminal.\n"
    "  -hp[PASSWORD] the same, and encrypt the headers too: without the\n"
    "               password not even the names can be listed\n"
    "  -sfx STUB    make an installer: write the program STUB (moqsfx.exe)\n"
    "               followed by the archive\n"
    "  -catalog FILE  with -sfx: place the message catalog FILE (the\n"
    "               installer's translated texts) between STUB and the archive\n"
    "  -c FILE      store the text of FILE as the archive comment; in an\n"
    "               installer this is the script that sets the destination,\n"
    "               texts, shortcuts and the program to run. It is packed\n"
    "               when that is smaller, and kept as UTF-16 when it has\n"
    "               characters beyond ASCII\n"
    "  -vSIZE       split into volumes of at most SIZE bytes (k, m or g for\n"
    "               KiB, MiB, GiB: -v100m), named ARCHIVE.part1.EXT,\n"
    "               ARCHIVE.part2.moq ... With -sfx the first volume is the\n"
    "               installer. Files are split anywhere; a header that does\n"
    "               not fit starts the next volume\n"
    "  -vn          name the volumes the old way: ARCHIVE, then .m00, .m01 ...\n"
    "  -q           quiet: no progress bar and no per-entry lines\n";

}  // namespace

const char* CliHelpText(CliCommand command) {
  switch (command) {
    case CliCommand::Extract: return ExtractHelp;
    case CliCommand::Test:    return TestHelp;
    case CliCommand::List:    return ListHelp;
    case CliCommand::Add:     return AddHelp;
    default:                  return GeneralHelp;
  }
}
