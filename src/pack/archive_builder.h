// Builds a whole archive or installer from files and folders on disk: the
// policy of the create side, apart from any command line. The stub (and
// the message catalog behind it) comes first, then the comment (the
// installer script), then the entries in the order CollectBuildInputs
// finds them. An existing archive is replaced only by a complete new one.
// Problems go out through the error state and the interaction hooks, as
// extraction's do; a cancel ends the program through the fatal exit, which
// deletes what was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/build_progress.h"
#include "pack/build_times.h"
#include "pack/entry_coder.h"
#include "pack/file_extras.h"
#include "report/errors.h"

// A solid archive is cut into groups of about this much input, each coded
// apart from the others, so that extraction can work on several at once.
// Each cut costs what the coder must learn again: on executables about
// 1 % of the packed size at this size (2 % at 16 MiB, 7 % at 8 MiB), on
// text a tenth of that.
inline constexpr uint64_t DefaultSolidGroupSize = uint64_t(32) << 20;

struct BuildSettings {
  // 0 stores every entry; 1..5 packs, as coder.level says.
  int method = LzEncoder::DefaultLevel;
  CoderSettings coder;
  bool solid = false;
  // With solid: a new group starts once one holds this many input bytes.
  uint64_t solidGroupSize = DefaultSolidGroupSize;
  FileExtras extras;
  TimePolicy times;
  // Entries encrypted under `password` (not empty, at most
  // MaxPasswordLength bytes), with a fresh random salt for the archive.
  bool encrypt = false;
  std::string password;
  bool encryptHeaders = false;  // with encrypt: the headers too
  // Above 0: volumes of at most this many bytes, named for the set.
  uint64_t volumeSize = 0;
  bool oldNumbering = false;
  // The installer stub's file; empty for a plain archive.
  std::string stubPath;
  // The message catalog placed behind the stub; empty for none.
  std::string catalogPath;
  // The comment (installer script) file; empty for none.
  std::string commentPath;
  // Masks of names left out.
  std::vector<std::string> excludes;
};

// Writes `archive` from the files and folders `names`. Returns the run's
// exit code: Success, Warning when some input was left out, or the error
// that stopped it (with nothing left behind).
ExitCode BuildArchive(const std::string& archive, const std::vector<std::string>& names,
                      const BuildSettings& settings, BuildProgress& progress);
