// An extraction run into the folder "out" of a fresh temporary folder, for
// tests of the run and of what it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/extraction_run.h"
#include "report/errors.h"
#include "testlib/archive_fixture.h"
#include "testlib/temp_dir.h"

class ExtractionFixture {
public:
  ExtractionFixture();
  // In a temporary folder of this fixed name: for death tests, whose child
  // process must use (and leave to the parent to remove) the same folder.
  explicit ExtractionFixture(const std::string& fixedName);

  // Runs over the fixture's archive (written into this fixture's folder) or
  // a file; the result is the exit code.
  ExitCode Extract(ArchiveFixture& fixture);
  ExitCode ExtractFile(const std::string& archive);

  // Below "out".
  std::string Path(const std::string& relative) const { return dir.Path("out/" + relative); }
  std::string Read(const std::string& relative) const { return dir.Read("out/" + relative); }
  bool Exists(const std::string& relative) const { return dir.Exists("out/" + relative); }
  void MakeFolder(const std::string& relative) const { dir.MakeFolder("out/" + relative); }
  // The destination name as the run forms it, for messages.
  std::string DestName(const std::string& entryName) const { return destPath + entryName; }
  // Below the temporary folder itself.
  void WriteRaw(const std::string& relative, const std::string& content) const {
    dir.Write(relative, content);
  }
  std::string RawPath(const std::string& relative) const { return dir.Path(relative); }

  TempDir dir;
  std::string destPath;
  RunCommand command = RunCommand::Extract;
  bool restoreSecurity = false;
  std::vector<std::string> masks = {"*"};
  int32_t threads = 0;  // ExtractOptions::threads
  uint32_t extractedCount = 0;
};
