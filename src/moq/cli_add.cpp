// moq a: maps the switches onto the archive builder, which walks the named
// files and folders and writes them into a new archive (behind an
// installer stub with -sfx).
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "moq/cli_commands.h"
#include "moq/cli_stub_path.h"
#include "moq/cli_terminal_hooks.h"
#include "pack/archive_builder.h"
#include "report/errors.h"

namespace {

// The times to store; false (reported) when SOURCE_DATE_EPOCH is set to
// something that is not a time: a build meant to be reproducible must not
// quietly become one that is not.
bool ReadTimePolicy(const CliOptions& options, TimePolicy& policy) {
  policy.accessTimes = options.accessTimes;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == 0) return true;
  if (!ParseSourceDateEpoch(epoch, policy.ceiling)) {
    LogError("SOURCE_DATE_EPOCH is not a count of seconds: %s", epoch);
    return false;
  }
  policy.clamped = true;
  return true;
}

BuildSettings SettingsOf(const CliOptions& options) {
  BuildSettings settings;
  settings.method = options.method >= 0 ? options.method : LzEncoder::DefaultLevel;
  settings.coder.level = settings.method;
  settings.coder.ppmOnly = options.ppm;
  settings.coder.threads =
      options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
  if (options.ppmOrder != 0) settings.coder.ppmOrder = static_cast<uint32_t>(options.ppmOrder);
  if (options.ppmMegabytes != 0) settings.coder.ppmMegabytes = static_cast<uint32_t>(options.ppmMegabytes);
  settings.solid = options.solid;
  if (options.solidGroupSize != 0) settings.solidGroupSize = options.solidGroupSize;
  settings.extras.streams = options.streams;
  settings.extras.security = options.security;
  settings.encrypt = options.passwordGiven;
  settings.password = options.password;
  settings.encryptHeaders = options.encryptHeaders;
  settings.volumeSize = options.volumeSize;
  settings.oldNumbering = options.oldNumbering;
  if (!options.sfxStub.empty()) settings.stubPath = ResolveStubPath(options.sfxStub, OwnProgramPath());
  settings.catalogPath = options.catalogFile;
  settings.commentPath = options.commentFile;
  settings.excludes = options.excludes;
  return settings;
}

}  // namespace

int RunAddCommand(const CliOptions& options) {
  ScopedTerminal terminal(options, false);
  ResetErrors();
  BuildSettings settings = SettingsOf(options);
  if (!ReadTimePolicy(options, settings.times)) return static_cast<int>(ExitCode::FatalError);
  return static_cast<int>(BuildArchive(options.archive, options.names, settings, terminal.hooks));
}
