#include <windows.h>

#include <cstdint>

#include "fs/name_masks.h"

char UpperAnsiChar(char c) {
  // The single-character form of CharUpperA: the character travels in the
  // low word of the pointer argument.
  return static_cast<char>(reinterpret_cast<uintptr_t>(
      CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<uint8_t>(c))))));
}
