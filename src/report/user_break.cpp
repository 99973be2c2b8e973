#include "report/user_break.h"

#include <cstdint>

#include "report/errors.h"
#include "report/hooks.h"
#include "report/tick_count.h"

namespace {

// Until then a run is too young for the user to have pressed anything, and
// pumping messages would only slow down small archives.
constexpr int32_t UserBreakQuietMs = 100;
// A pump is a round trip to the window system (a server call under Wine)
// and the pipe calls this every few kilobytes; one pump in this many
// milliseconds keeps Cancel prompt at a small part of the cost.
constexpr int32_t PumpIntervalMs = 10;

bool userBreakClockStarted = false;
uint32_t userBreakClockStart = 0;
uint32_t lastPump = 0;

}  // namespace

void CheckUserBreak() {
  const uint32_t now = TickCount();
  if (!userBreakClockStarted) {
    userBreakClockStarted = true;
    userBreakClockStart = now;
    lastPump = now - PumpIntervalMs;
  }
  if (int32_t(now - userBreakClockStart) <= UserBreakQuietMs) return;
  if (Interaction().cancelState != CancelState::Running) {
    Raise(ExitCode::UserBreak);
    FatalExit(ExitCode::UserBreak);
  }
  if (int32_t(now - lastPump) < PumpIntervalMs) return;
  lastPump = now;
  Hooks().PumpOneMessage();
}

void ResetUserBreakClock() {
  userBreakClockStarted = false;
  userBreakClockStart = 0;
  lastPump = 0;
}
