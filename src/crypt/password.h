// The size of a password, the one number every buffer that holds one is
// made from, and the salt a key is derived with besides.
#pragma once

#include <cstddef>

// A narrow password has at most this many bytes before its terminator.
inline constexpr size_t MaxPasswordLength = 127;
// A buffer for a password and its terminator.
inline constexpr size_t PasswordBufferSize = MaxPasswordLength + 1;

inline constexpr size_t KdfSaltSize = 8;
