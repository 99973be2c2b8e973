#include "fs/name_masks.h"

// Narrow strings are UTF-8 here: only ASCII letters have a one-byte upper
// case, and bytes of longer characters must stay as they are.
char UpperAnsiChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
