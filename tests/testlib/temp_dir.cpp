#include "testlib/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Backslashes are separators inside the system's names; on a platform whose
// separator is '/', a helper that writes directly must turn them too.
std::string Native(const std::string& path) {
  std::string result = path;
  if (fs::path::preferred_separator == '/') {
    for (char& c : result) {
      if (c == '\\') c = '/';
    }
  }
  return result;
}

}  // namespace

TempDir::TempDir() {
  // Tests run in parallel processes: a random part keeps their folders apart,
  // and an existing folder only means another try.
  std::random_device random;
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; attempt++) {
    fs::path candidate = base / ("moq_test_" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      root_ = candidate.string();
      break;
    }
  }
}

TempDir::TempDir(const std::string& fixedName) {
  fs::path path = fs::temp_directory_path() / fixedName;
  root_ = path.string();
  RemoveAll();
  std::error_code error;
  fs::create_directories(path, error);
}

TempDir::~TempDir() {
  RemoveAll();
}

void TempDir::RemoveAll() {
  std::error_code error;
  // Read-only entries would stop the removal on Windows.
  for (auto it = fs::recursive_directory_iterator(root_, error); !error && it != fs::end(it);
       it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(root_, error);
}

std::string TempDir::Path(const std::string& relative) const {
  return root_ + static_cast<char>(fs::path::preferred_separator) + relative;
}

void TempDir::Write(const std::string& relative, const std::string& content) const {
  std::ofstream out(Native(Path(relative)), std::ios::binary);
  out << content;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(Native(Path(relative)), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::Exists(const std::string& relative) const {
  std::error_code error;
  return fs::exists(Native(Path(relative)), error);
}

void TempDir::MakeFolder(const std::string& relative) const {
  std::error_code error;
  fs::create_directories(Native(Path(relative)), error);
}
