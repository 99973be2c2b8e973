// The user-break check that long loops (the data pipe, the block search)
// call between steps, so that Cancel and Ctrl+C are noticed.
#pragma once

// Process-wide. From 100 ms after its first call on, every call ends the
// process with the user-break code once the user has asked to stop, and
// one window message is pumped at most every 10 ms.
void CheckUserBreak();
// For tests: forgets the first call, so the 100 ms start over.
void ResetUserBreakClock();
