// What moq needs of the console, behind one small interface: whether the
// standard streams are terminals, the width for the progress bar, reading an
// answer (without echo for passwords), and Ctrl+C turned into a cancel that
// the run notices at its next check instead of killing the process midway.
#pragma once

#include <string>

enum class StdStream { Input, Output, Error };

bool IsTerminal(StdStream stream);

// Columns of the terminal on standard output; 80 when unknown.
unsigned TerminalWidth();

// Reads one line typed at the terminal, without its line end. With `echo`
// false the typed characters are not shown (passwords). False at end of
// input or when there is no terminal to read from.
bool ReadTerminalLine(std::string& line, bool echo);

// One byte of standard input straight from the system, with no stdio
// buffer in between that would read ahead and keep what it read: the byte
// (0..255), or -1 at the end of input or on failure.
int ReadInputByte();

// After this, an interrupt (Ctrl+C) no longer ends the process at once but
// is remembered; TakeInterrupt() reports and clears it.
void CatchInterrupts();
bool TakeInterrupt();
