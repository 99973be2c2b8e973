// Names as the file system takes them: the part of an archive entry's name
// that may be used below a destination, the names the system refuses and
// their repair, and the version suffix (";3") a name may carry.
#pragma once

#include <cstdint>

// The number after the last ';' ("file.txt;3" -> 3), 0 when there is none;
// with `cut` the suffix is removed. The wide form is looked at too, and its
// number taken when the narrow one gave 0.
uint32_t SplitVersionSuffix(char* narrow, char16_t* wide, bool cut);

// The part of an archive entry name that may be used below a destination:
// without drive, network server and share, leading separators, and leading
// "." and ".." components, and starting after the last "/../" anywhere in
// it. A pointer into path; when `out` is given the part is also copied there
// (at most NameBufferSize - 1 characters; out may be path itself, and is
// then what is returned).
const char* SafeRelativePath(const char* path, char* out);
const char16_t* SafeRelativePathW(const char16_t* path, char16_t* out);

// False for a name the file system refuses: empty, a ':' after the second
// character, a control character (C0, DEL or C1), a space right before a
// separator, or one of ? * < > | ".
bool IsValidName(const char* name);
// Replaces those characters by '_' in place; without `full` only '?', '*',
// late colons and spaces before separators.
void FixInvalidName(char* name, bool full);
