#include "moq/cli_names.h"

#include <algorithm>

// Narrow names are UTF-8 here, where a '\' byte is never part of a longer
// character.
std::string DisplayedEntryName(const std::string& name) {
  std::string shown = name;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return shown;
}
