// Random bytes from the operating system's cryptographic source, for the
// salts of encrypted archives. False when the source fails; nothing in the
// archive may then be written with a guessable salt.
#pragma once

#include <cstddef>

bool OsRandomBytes(void* out, size_t size);
