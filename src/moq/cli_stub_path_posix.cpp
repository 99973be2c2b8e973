#include "moq/cli_stub_path.h"

#include <unistd.h>

#include <vector>

std::string OwnProgramPath() {
  // Linux tells it through /proc; where that is missing, moq finds no
  // installed stub and the user names one.
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || size_t(length) >= path.size()) return std::string();
  return std::string(path.data(), size_t(length));
}
