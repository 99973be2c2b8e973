// Names of the volumes of a multi-volume set. The following volume's name is
// always derived from the current one, so a set can be followed from any of
// its files without knowing how many there are.
//
// New numbering: the volume number is a group of digits inside the name
// ("setup.part1.exe", "setup.part2.moq"). Old numbering: the extension counts,
// keeping its first letter (".moq", ".m00" ... ".m99", ".n00").
#pragma once

#include <cstddef>

// Turns `name` (a NameBufferSize buffer holding at most 1023 characters) into
// the name of the following volume, in place. An extension that is missing,
// empty, "exe" or "sfx" becomes "moq" first: only the first volume is the
// installer.
void NextVolumeName(char* name, bool oldNumbering);

// The last digit of the volume number in the file name part of `path` (new
// numbering). Of two digit groups after the first '.', the earlier one
// counts ("a.b2c3.moq": the 2). A file name without a digit gives its first
// character.
char* FindVolumeNumber(char* path);
const char* FindVolumeNumber(const char* path);

// The wide twin of a volume name that NextVolumeName turned from `oldNarrow`
// into `newNarrow`: `wide` (the old volume's wide name) gets the changed tail
// of the narrow name in place of its own, into `out` (NameBufferSize units).
// False when the tails do not line up; then there is no wide name.
bool NextVolumeNameW(const char* oldNarrow, const char* newNarrow, const char16_t* wide,
                     char16_t* out);

// The first volume's name for an archive to be written as `name` with new
// numbering: "setup.exe" -> "setup.part1.exe", "data" -> "data.part1.moq".
// False when it does not fit in `size` bytes.
bool FirstVolumeName(const char* name, char* out, size_t size);
