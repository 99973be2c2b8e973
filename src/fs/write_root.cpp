#include "fs/write_root.h"

#include "support/crc32.h"
#include "support/strings.h"

namespace {

bool rootSet = false;
char rootNarrow[NameBufferSize];
char16_t rootWide[NameBufferSize];
// A hostile archive may name a folder per entry; past this many the work
// is skipped rather than the memory spent. Names are kept as their CRC-32
// in a fixed table (the stub links no standard containers): a name whose
// CRC matches one seen counts as seen, which only skips a once-per-folder
// clean-up that is best effort anyway.
constexpr size_t MaxNamesSeen = 4096;
uint32_t namesSeen[MaxNamesSeen];
size_t namesSeenCount = 0;

}  // namespace

void SetWriteRoot(const NamePair& root) {
  StrCopyZ(rootNarrow, root.narrow != nullptr ? root.narrow : "", sizeof rootNarrow);
  WStrCopyZ(rootWide, WStrOrEmpty(root.wide), NameBufferSize);
  rootSet = true;
  namesSeenCount = 0;
  ForgetVerifiedFolders();
}

void ClearWriteRoot() {
  rootSet = false;
  rootNarrow[0] = 0;
  rootWide[0] = 0;
  namesSeenCount = 0;
  ForgetVerifiedFolders();
}

bool HasWriteRoot() {
  return rootSet;
}

NamePair WriteRoot() {
  return NamePair(rootNarrow, rootWide);
}

bool FirstTimeBelowRoot(const char* name) {
  if (!rootSet || namesSeenCount >= MaxNamesSeen) return false;
  const uint32_t crc = Crc32Of(name, static_cast<uint32_t>(StrLen(name)));
  for (size_t i = 0; i < namesSeenCount; ++i) {
    if (namesSeen[i] == crc) return false;
  }
  namesSeen[namesSeenCount++] = crc;
  return true;
}
