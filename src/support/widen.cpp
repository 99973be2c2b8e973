#include "support/widen.h"

#include <vector>

#include "support/charset.h"

std::u16string Widen(const std::string& narrow) {
  // A code page never needs more UTF-16 units than bytes.
  std::vector<char16_t> wide(narrow.size() + 1);
  if (!NarrowToWide(narrow.c_str(), wide.data(), wide.size())) return std::u16string();
  return std::u16string(wide.data());
}
