/*
 * Asks Windows for the running program's path; empty on failure or when the path fills the whole
 * buffer.
 */
#include "moq/cli_stub_path.h"

#include <windows.h>

#include <vector>

std::string OwnProgramPath() {
  // Narrow, as moq's other paths are.
  std::vector<char> path(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
  if (length == 0 || length >= path.size()) return std::string();
  return std::string(path.data(), length);
}
