// An ordered list of narrow strings, each with an optional wide companion,
// written once and read back in order. The strings sit back to back in one
// byte array; the companions in one unit array, paired with their narrow
// strings by the narrow string's offset, so a string without a companion
// costs nothing on the wide side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/growable_array.h"

class NameList {
public:
  ByteArray narrowText;
  uint32_t narrowReadPos = 0;
  WideArray wideText;
  uint32_t wideReadPos = 0;
  IntArray wideOwners;  // narrowText offset of each companion's string; ascending
  uint32_t ownerReadIndex = 0;
  uint32_t entryCount = 0;

  // Appends narrow and, when present (non-null, non-empty), its companion.
  // Returns the narrow string's offset in narrowText.
  uint32_t Add(const char* narrow, const char16_t* wide = nullptr);
  void Rewind();
  // The next string and its companion (null when it has none). The pointers
  // stay valid until the next Add. False, with both results null, at the end.
  bool Next(const char** narrow, const char16_t** wide);
  // As Next, copying into buffers of n bytes / n units; wideBuf may be null,
  // and gets an empty string when the string has no companion. Both copies
  // are terminated within n, cutting longer strings. False at the end or when
  // narrowBuf is null.
  bool NextCopy(char* narrowBuf, char16_t* wideBuf, size_t n);
  // Frees everything and starts over.
  void Reset();
};
