#include "fs/write_root.h"

#include <string>
#include <unordered_set>

namespace {

bool rootSet = false;
char rootNarrow[NameBufferSize];
char16_t rootWide[NameBufferSize];
// A hostile archive may name a folder per entry; past this many the work
// is skipped rather than the memory spent.
constexpr size_t MaxNamesSeen = 4096;
std::unordered_set<std::string> namesSeen;

}  // namespace

void SetWriteRoot(const char* narrow, const char16_t* wide) {
  StrCopyZ(rootNarrow, narrow != nullptr ? narrow : "", sizeof rootNarrow);
  WStrCopyZ(rootWide, WStrOrEmpty(wide), NameBufferSize);
  rootSet = true;
  namesSeen.clear();
}

void ClearWriteRoot() {
  rootSet = false;
  rootNarrow[0] = 0;
  rootWide[0] = 0;
  namesSeen.clear();
}

bool HasWriteRoot() {
  return rootSet;
}

NamePair WriteRoot() {
  return NamePair(rootNarrow, rootWide);
}

bool FirstTimeBelowRoot(const char* name) {
  if (!rootSet || namesSeen.size() >= MaxNamesSeen) return false;
  return namesSeen.insert(name).second;
}
