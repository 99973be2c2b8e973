// moq's @FILE arguments: files that list names, one a line, in UTF-8, as
// build systems write them when a command line would grow too long.
#pragma once

#include <string>
#include <vector>

#include "moq/cli_options.h"

// The names in the bytes of a list file, in the narrow form of this
// system. Line ends may be LF or CR LF, a UTF-8 byte order mark at the
// start is skipped, and empty lines are ignored; anything else on a line,
// spaces included, belongs to the name. False, with `problem` saying
// which line, when a line is not UTF-8 or cannot be written in this
// system's code page.
bool ParseNameList(const std::string& bytes, std::vector<std::string>& names, std::string& problem);

// Reads every list file of `options` and puts its names where the file was
// named. False with `error` set when a file cannot be read or parsed.
bool ExpandNameLists(CliOptions& options, std::string& error);
