#include "moq/cli_name_lists.h"

#include <cstdio>

#include "support/widen.h"
#include "support/charset.h"
#include "support/utf8.h"

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";

// One line of UTF-8 in the narrow form; false when it is not strict UTF-8
// or the code page lacks one of its characters.
bool NarrowOfUtf8(const std::string& line, std::string& narrow) {
  std::vector<char16_t> wide(line.size() + 1);
  bool complete = false;
  Utf8ToUtf16(line.c_str(), wide.data(), wide.size(), true, &complete);
  if (!complete) return false;
  // Three bytes per unit cover UTF-8 and every Windows code page.
  std::vector<char> bytes(3 * line.size() + 1);
  if (!WideToNarrow(wide.data(), bytes.data(), bytes.size())) return false;
  narrow = bytes.data();
  // Windows puts '?' for what its code page lacks: such a name would
  // silently stand for another file, or for a wildcard.
  return Widen(narrow) == std::u16string(wide.data());
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

bool ParseNameList(const std::string& bytes, std::vector<std::string>& names, std::string& problem) {
  size_t at = bytes.compare(0, sizeof Utf8Bom - 1, Utf8Bom) == 0 ? sizeof Utf8Bom - 1 : 0;
  for (int lineNumber = 1; at < bytes.size(); lineNumber++) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::string narrow;
    if (line.find('\0') != std::string::npos || !NarrowOfUtf8(line, narrow)) {
      problem = "line " + std::to_string(lineNumber) + " is not a name in UTF-8 that this system can use";
      return false;
    }
    names.push_back(narrow);
  }
  return true;
}

bool ExpandNameLists(CliOptions& options, std::string& error) {
  // From the last list on, so that the positions of the earlier ones stay
  // where they were.
  for (auto list = options.listFiles.rbegin(); list != options.listFiles.rend(); ++list) {
    std::string bytes, problem;
    std::vector<std::string> names;
    if (!ReadFile(list->path, bytes)) {
      error = "cannot read the list file " + list->path;
      return false;
    }
    if (!ParseNameList(bytes, names, problem)) {
      error = "the list file " + list->path + ": " + problem;
      return false;
    }
    options.names.insert(options.names.begin() + static_cast<std::ptrdiff_t>(list->at), names.begin(), names.end());
  }
  options.listFiles.clear();
  return true;
}
