/*
 * Opens the named file, requires a main header in it, and raises the exit code on either failure
 * before returning false.
 */
#include "moq/cli_archive_open.h"

#include "archive/archive_reader.h"
#include "report/errors.h"

bool OpenArchiveOrReport(ArchiveReader& reader, const std::string& path) {
  if (!reader.OpenOrReport(path.c_str())) {
    Raise(ExitCode::OpenError);
    return false;
  }
  if (!reader.FindMainHeader()) {
    LogError("%s is not an archive", path.c_str());
    Raise(ExitCode::FatalError);
    reader.Close();
    return false;
  }
  // The header search moves the position, so the reader is rewound to offset zero for the caller.
  reader.Seek(0, SeekOrigin::Begin);
  return true;
}

bool CheckArchiveOrReport(const std::string& path) {
  ArchiveReader reader;
  return OpenArchiveOrReport(reader, path);
}
