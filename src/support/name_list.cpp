/*
 * Stores each string back to back with its terminator and reads the strings back through three
 * cursors that move together. Add records the narrow offset of every companion in wideOwners,
 * which stays ascending because offsets only grow until Reset. Next compares the current narrow
 * offset with the next owner entry to learn whether a companion follows, and moves the wide cursor
 * only then. Rewind restarts reading, and Reset also frees the arrays.
 */
#include "support/name_list.h"

#include "support/strings.h"

uint32_t NameList::Add(const char* narrow, const char16_t* wide) {
  const int32_t offset = narrowText.count;
  const size_t narrowSize = StrLen(narrow) + 1;
  narrowText.Add(int32_t(narrowSize));
  MemCopy(narrowText.items + offset, narrow, narrowSize);
  if (!WStrAbsent(wide)) {
    wideOwners.Push(offset);
    const int32_t wideOffset = wideText.count;
    const size_t wideSize = WStrLen(wide) + 1;
    wideText.Add(int32_t(wideSize));
    MemCopy(wideText.items + wideOffset, wide, wideSize * sizeof(char16_t));
  }
  entryCount++;
  return uint32_t(offset);
}

void NameList::Rewind() {
  narrowReadPos = 0;
  wideReadPos = 0;
  ownerReadIndex = 0;
}

bool NameList::Next(const char** narrow, const char16_t** wide) {
  *narrow = nullptr;
  if (wide != nullptr) *wide = nullptr;
  if (narrowReadPos >= uint32_t(narrowText.count)) return false;

  const char* text = reinterpret_cast<const char*>(narrowText.items) + narrowReadPos;
  *narrow = text;
  // For example, after Add("ab", u"x") and Add("c"), the owners hold {0}: offset 0 takes "x", and
  // offset 3 finds no owner left.
  if (ownerReadIndex < uint32_t(wideOwners.count) && uint32_t(wideOwners[int32_t(ownerReadIndex)]) == narrowReadPos) {
    const char16_t* companion = wideText.items + wideReadPos;
    if (wide != nullptr) *wide = companion;
    wideReadPos += uint32_t(WStrLen(companion) + 1);
    ownerReadIndex++;
  }
  narrowReadPos += uint32_t(StrLen(text) + 1);
  return true;
}

bool NameList::NextCopy(char* narrowBuf, char16_t* wideBuf, size_t n) {
  if (narrowBuf == nullptr) return false;
  const char* narrow;
  const char16_t* wide;
  if (!Next(&narrow, &wide)) return false;
  // Terminated copies: a string cut to the buffer must still end within it.
  StrCopyZ(narrowBuf, narrow, n);
  if (wideBuf != nullptr) WStrCopyZ(wideBuf, WStrOrEmpty(wide), n);
  return true;
}

void NameList::Reset() {
  narrowText.Clear();
  wideText.Clear();
  wideOwners.Clear();
  Rewind();
  entryCount = 0;
}
