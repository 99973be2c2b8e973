/*
 * Sends TickCount to the source a test installed, or to the platform's SystemTickCount when none
 * is set.
 */
#include "report/tick_count.h"

uint32_t SystemTickCount();

static TickSource currentSource = nullptr;

uint32_t TickCount() {
  return currentSource != nullptr ? currentSource() : SystemTickCount();
}

TickSource SetTickSource(TickSource source) {
  const TickSource previous = currentSource;
  currentSource = source;
  return previous;
}
