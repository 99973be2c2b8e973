// Creating an output file when something of its name may already exist:
// the replace question, renaming, replacing read-only files, creating the
// missing folders, and moving a short (8.3) alias out of the way.
#pragma once

#include <cstdint>

class FileHandle;

// Creates `output` as `name` (a NameBufferSize buffer, changed when the user
// renames) / `nameW` (NameBufferSize units, may be null; emptied on a
// rename). An existing file of that name is first offered to the replace
// question with `fileTime` (MS-DOS) and `unpSize`; "N" (or a question that
// could not be shown) sets `userSkipped` and gives false, "C" ends the
// program with the user-break code. `output` is made as a replacement
// (FileHandle::CreateReplacement): the caller moves it into place once it
// is complete. A folder of the name is never replaced. Without an `output`
// (a folder entry meeting a file of its name) the existing file is deleted
// instead. True when `output` was created, or the existing file deleted.
bool CreateOutputFile(FileHandle* output, char* name, char16_t* nameW, uint32_t fileTime,
                      uint64_t unpSize, bool& userSkipped);

// True when `name` was only the short alias of a differently named file and
// that alias has been moved away, so the name is free for a new file. Always
// false where the file system has no short aliases.
bool ResolveShortNameClash(const char* name, const char16_t* nameW);
