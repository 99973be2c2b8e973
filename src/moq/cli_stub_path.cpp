/*
 * Picks the stub file for -sfx: a path with a folder, or a bare name found in the current folder,
 * is kept as given; otherwise the installed folder beside the program's own folder is tried, else
 * the name stays.
 */
#include "moq/cli_stub_path.h"

#include "fs/folders.h"
#include "fs/path_parts.h"

const char DefaultStubName[] = "moqsfx.exe";

namespace {

// From bin/ of an installed tree to its stubs.
const char InstalledStubFolder[] = "../share/moq/";

// A name is bare when NamePart points at the string's first byte, so no folder part comes before
// it.
bool IsBareName(const std::string& name) { return NamePart(name.c_str()) == name.c_str(); }

}  // namespace

std::string ResolveStubPath(const std::string& stub, const std::string& programPath) {
  if (!IsBareName(stub) || programPath.empty() || Exists(stub.c_str())) return stub;
  char folder[NameBufferSize];
  DirectoryPart(programPath.c_str(), folder, sizeof folder);
  const std::string installed = std::string(folder) + InstalledStubFolder + stub;
  return Exists(installed.c_str()) ? installed : stub;
}
