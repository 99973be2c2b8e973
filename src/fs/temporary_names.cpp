#include "fs/temporary_names.h"

#include "fs/folder_scan.h"
#include "fs/name_masks.h"
#include "fs/os_file.h"
#include "fs/path_parts.h"
#include "fs/write_root.h"
#include "support/strings.h"

namespace {

constexpr char Prefix[] = "__moq_";
constexpr size_t PrefixLength = sizeof Prefix - 1;
constexpr char Suffix[] = ".tmp";
// What a folder listing is asked for; IsTemporaryName then takes only the
// exact form.
constexpr char Pattern[] = "__moq_*";

}  // namespace

// The prefix keeps such files out of wildcard selections.
bool TemporaryName(const NamePair& file, uint32_t number, char* tempNarrow, char16_t* tempWide) {
  char part[32];
  char* digits = part + sizeof part - 1;
  *digits = 0;
  do {
    *--digits = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char leaf[48];
  StrCopy(StrCopy(StrCopy(leaf, Prefix), digits), Suffix);
  const size_t leafLength = StrLen(leaf);

  const size_t folder = static_cast<size_t>(NamePart(file.narrow) - file.narrow);
  if (folder + leafLength >= NameBufferSize) return false;
  StrCopyN(tempNarrow, file.narrow, folder);
  StrCopy(tempNarrow + folder, leaf);
  tempWide[0] = 0;
  if (!file.HasWide()) return true;
  const size_t folderW = static_cast<size_t>(NamePartW(file.wide) - file.wide);
  if (folderW + leafLength >= NameBufferSize) return false;
  WStrCopyN(tempWide, file.wide, folderW);
  for (size_t i = 0; i <= leafLength; i++) tempWide[folderW + i] = static_cast<char16_t>(leaf[i]);
  return true;
}

namespace {

// The exact form, or the form in any case: a file system that folds case
// takes "__MOQ_1.TMP" for a run's temporary too.
bool HasTemporaryForm(const char* namePart, bool anyCase) {
  const bool prefix = anyCase ? CompareNamesN(namePart, Prefix, PrefixLength) == 0
                              : StrEqualN(namePart, Prefix, PrefixLength);
  if (!prefix) return false;
  const char* p = namePart + PrefixLength;
  if (!IsDigitChar(*p)) return false;
  while (IsDigitChar(*p)) p++;
  return anyCase ? CompareNames(p, Suffix) == 0 : StrEqual(p, Suffix);
}

}  // namespace

bool IsTemporaryName(const char* namePart) { return HasTemporaryForm(namePart, false); }

bool IsReservedTemporaryName(const char* namePart) { return HasTemporaryForm(namePart, true); }

void RemoveStaleTemporaries(const NamePair& file) {
  // Number 0 gives the folder with a name of the form; its name part
  // becomes the pattern.
  char mask[NameBufferSize];
  char16_t maskW[NameBufferSize];
  if (!TemporaryName(file, 0, mask, maskW)) return;
  StrCopy(NamePart(mask), Pattern);
  if (maskW[0] != 0) {
    char16_t* part = NamePartW(maskW);
    for (size_t i = 0; i < sizeof Pattern; i++) part[i] = static_cast<char16_t>(Pattern[i]);
  }
  if (!FirstTimeBelowRoot(mask)) return;
  DirectoryScan scan;
  scan.SetMask(NamePair(mask, maskW));
  FoundEntry found;
  while (scan.Next(found)) {
    if (IsTemporaryName(NamePart(found.narrowPath))) OsDeleteStaleTemporary(found.Path());
  }
}
