// A millisecond clock for the user-break check, with a seam for tests.
#pragma once

#include <cstdint>

// Milliseconds from an arbitrary start; wraps after about 49 days, so only
// differences taken as signed 32-bit values mean anything.
uint32_t TickCount();

// Replaces the clock (null restores the system's); returns the previous one.
using TickSource = uint32_t (*)();
TickSource SetTickSource(TickSource source);
