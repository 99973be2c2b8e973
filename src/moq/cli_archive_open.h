// The start that moq l, x and t share: the file named as the archive must
// open and hold an archive. A file that is none is an error of its own,
// not a warning: a script that lists or extracts the wrong file must be
// told so by the exit code.
#pragma once

#include <string>

class ArchiveReader;

// Opens `path` and leaves the reader at the file's start. False (reported,
// exit code raised) when it cannot be opened (6) or holds no archive (2).
bool OpenArchiveOrReport(ArchiveReader& reader, const std::string& path);

// The same check alone, for commands that hand the archive to the
// extraction run.
bool CheckArchiveOrReport(const std::string& path);
