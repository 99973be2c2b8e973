#include "report/user_break.h"

#include <cstdint>

#include "report/errors.h"
#include "report/hooks.h"
#include "report/tick_count.h"

namespace {

// Until then a run is too young for the user to have pressed anything, and
// pumping messages would only slow down small archives.
constexpr int32_t UserBreakQuietMs = 100;

bool userBreakClockStarted = false;
uint32_t userBreakClockStart = 0;

}  // namespace

void CheckUserBreak() {
  const uint32_t now = TickCount();
  if (!userBreakClockStarted) {
    userBreakClockStarted = true;
    userBreakClockStart = now;
  }
  if (int32_t(now - userBreakClockStart) <= UserBreakQuietMs) return;
  if (Interaction().cancelState != CancelState::Running) {
    Raise(ExitCode::UserBreak);
    FatalExit(ExitCode::UserBreak);
  }
  Hooks().PumpOneMessage();
}

void ResetUserBreakClock() {
  userBreakClockStarted = false;
  userBreakClockStart = 0;
}
