// The temporary names that a file is written under before it takes its
// place ("__moq_<n>.tmp" beside it), and the removal of those that an
// earlier run left behind when it was killed.
#pragma once

#include <cstdint>

#include "support/name_pair.h"

// The temporary name number `number` in the folder of `file` (without a
// wide name `tempWide` is empty). False when it does not fit a name buffer.
bool TemporaryName(const NamePair& file, uint32_t number, char* tempNarrow, char16_t* tempWide);

// Exactly the form TemporaryName makes: "__moq_", decimal digits, ".tmp".
bool IsTemporaryName(const char* namePart);
// The same form as the system compares names (in any case on Windows): an
// entry of such a name would be taken for a run's temporary, so none is
// extracted.
bool IsReservedTemporaryName(const char* namePart);

// Removes, from the folder of `file`, the temporary files that
// no running extraction holds: regular files of exactly the temporary form,
// never through a link. Only below the write root, where the folder is the
// run's own; once per folder while the root stays set.
void RemoveStaleTemporaries(const NamePair& file);
