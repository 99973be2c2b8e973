// Entry names on their way to the user. An archive always separates folder
// names with '\', whatever system made it; people read paths in their own
// system's form.
#pragma once

#include <string>

// `name` (a narrow entry name) as this system writes paths: '/' between
// folder names on POSIX, '\' on Windows.
std::string DisplayedEntryName(const std::string& name);
