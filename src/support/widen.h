// Narrow text (the system's code page: ANSI on Windows, UTF-8 elsewhere)
// as UTF-16, the form entry names are stored in. A file of its own, apart
// from charset: the installer stub links charset and must not pull in the
// standard strings.
#pragma once

#include <string>

// Empty when `narrow` is not valid in the code page.
std::u16string Widen(const std::string& narrow);
