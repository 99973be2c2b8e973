// The password of -p or -hp given without a value. On a terminal it is typed
// without echo, twice for a new archive so that a typing mistake cannot lock
// the archive; from a pipe it is the first line of standard input, for build
// scripts. It never appears on the screen or in a message.
#pragma once

#include <string>

#include "moq/cli_terminal_hooks.h"

enum class PasswordResult {
  Given,      // `password` holds it
  Cancelled,  // nothing typed, or end of input
  Mismatch,   // the two entries differ
  TooLong,    // longer than a password may be
};

PasswordResult ObtainPassword(ConsoleIo& console, bool confirm, std::string& password);

// Overwrites the characters before the string lets go of them.
void WipeString(std::string& text);
