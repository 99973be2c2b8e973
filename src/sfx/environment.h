// The process environment: the variables the installer publishes for the
// programs it starts, and the expansion of "%NAME%" references in script
// values.
#pragma once

#include <cstddef>

// Sets (or with a null value removes) a variable of this process; programs
// started afterwards inherit it.
bool SetEnvironmentValue(const char* name, const char* value);

// Copies `src` into `dst` (`size` bytes, always terminated) with every
// "%NAME%" of a defined variable replaced by its value; an undefined name
// and a lone "%" stay as written. False when the result was cut.
bool ExpandEnvironmentText(const char* src, char* dst, size_t size);
