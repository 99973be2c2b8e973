// The user-break check that long loops (the data pipe, the block search)
// call between steps, so that Cancel and Ctrl+C are noticed.
#pragma once

// Process-wide. From 100 ms after its first call on, every call pumps one
// window message and ends the process with the user-break code once the
// user has asked to stop.
void CheckUserBreak();
// For tests: forgets the first call, so the 100 ms start over.
void ResetUserBreakClock();
