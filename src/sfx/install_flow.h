// The decisions of the install flow that need no window: what the start
// dialog shows, what the elevated copy is told, and how progress is counted.
// The dialog itself (start_dialog_win32.cpp) acts on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/errors.h"
#include "sfx/sfx_settings.h"

// The message shown when a run ended with errors: one for files that could
// not be created, one for corrupt data, one for everything else.
uint32_t EndStepMessage(ExitCode code);

// The default text of the start dialog's panel: the six sentence parts of
// the string table, each after one blank. `out` holds `size` bytes.
void BuildDefaultText(char* out, size_t size);

// The elevated copy's parameters: -el -s2 and the destination, password and
// setup parameters as quoted switches. Only a password given with -p goes
// on this command line, which other processes can read; one the user typed
// is left out and the elevated copy asks for it again. Double quotes (which
// no path or switch value of ours can hold) are dropped, so no value can
// end its quotes early and smuggle in a switch. `out` holds `size` bytes;
// false when the result would not fit.
bool FormatElevationParameters(char* out, size_t size, const char* destination,
                               const SfxSettings& settings);

// The name of the file that tests whether the destination can be written.
void FormatProbeFileName(char* out, uint32_t tickCount);

// The share of `done` in `total` in whole percent: 0 for an empty total,
// 100 when `done` is past it.
uint32_t Percent(uint64_t done, uint64_t total);
