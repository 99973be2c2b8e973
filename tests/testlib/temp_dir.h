// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
public:
  TempDir();
  // A folder of this fixed name in the system's temporary folder, made
  // afresh: for death tests, whose child process (a new run of the test
  // program on some platforms) must find the same paths as the parent.
  explicit TempDir(const std::string& fixedName);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder itself, without a trailing separator.
  const std::string& Root() const { return root_; }
  // `relative` below the folder, joined with the system's separator. Inside
  // `relative` either separator may be used.
  std::string Path(const std::string& relative) const;

  // Small file helpers that bypass the code under test.
  void Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeFolder(const std::string& relative) const;

private:
  void RemoveAll();
  std::string root_;
};
