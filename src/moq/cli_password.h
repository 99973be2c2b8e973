// The password of -p or -hp given without a value. On a terminal it is typed
// without echo, twice for a new archive so that a typing mistake cannot lock
// the archive; from a pipe it is the first line of standard input, for build
// scripts. It never appears on the screen or in a message.
#pragma once

#include <cstddef>
#include <string>

#include "crypt/password.h"
#include "moq/cli_terminal_hooks.h"

// The most that is read for a password: one byte more than the longest, so
// that a longer one is refused without being read whole.
inline constexpr size_t PasswordReadLimit = MaxPasswordLength + 1;
// Room reserved for a typed answer before it is read: a string that grows
// leaves copies of what it held in freed memory.
inline constexpr size_t PasswordAnswerRoom = 1024;

enum class PasswordResult {
  Given,      // `password` holds it
  Cancelled,  // nothing typed, or end of input
  Mismatch,   // the two entries differ
  TooLong,    // longer than a password may be
};

PasswordResult ObtainPassword(ConsoleIo& console, bool confirm, std::string& password);

// Overwrites the characters before the string lets go of them.
void WipeString(std::string& text);
