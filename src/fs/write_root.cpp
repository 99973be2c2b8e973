#include "fs/write_root.h"

namespace {

bool rootSet = false;
char rootNarrow[NameBufferSize];
char16_t rootWide[NameBufferSize];

}  // namespace

void SetWriteRoot(const char* narrow, const char16_t* wide) {
  StrCopyZ(rootNarrow, narrow != nullptr ? narrow : "", sizeof rootNarrow);
  WStrCopyZ(rootWide, WStrOrEmpty(wide), NameBufferSize);
  rootSet = true;
}

void ClearWriteRoot() {
  rootSet = false;
  rootNarrow[0] = 0;
  rootWide[0] = 0;
}

bool HasWriteRoot() {
  return rootSet;
}

NamePair WriteRoot() {
  return NamePair(rootNarrow, rootWide);
}
