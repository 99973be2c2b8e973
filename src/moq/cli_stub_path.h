// Where moq a -sfx finds the installer stub. An installed moq keeps its
// stubs in ../share/moq/ beside its own folder (bin/), so that a build
// script can name the stub by its file name alone, or not at all.
#pragma once

#include <string>

// The i686 stub's file name: what -sfx uses without a STUB.
extern const char DefaultStubName[];

// The file to read for `stub` as given: a name with a folder part is used
// as it is; a bare name is taken from the current folder when a file of
// that name is there, else from the installed stubs' folder (when moq
// knows its own place). `programPath` is the running program's full path
// (empty when unknown).
std::string ResolveStubPath(const std::string& stub, const std::string& programPath);

// The full path of the running program; empty when the system does not
// tell it. Platform code.
std::string OwnProgramPath();
