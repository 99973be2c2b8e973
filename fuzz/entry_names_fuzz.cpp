// Name fields as a file header may carry them with the Unicode-name flag:
// both decoders must stay within the field and the name buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/entry_names.h"
#include "support/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4095) size = 4095;
  // A copy of the exact size, so that any read past the field is caught.
  std::vector<uint8_t> field(data, data + size);
  char fileName[NameBufferSize];
  char16_t fileNameW[NameBufferSize];
  DecodeEntryName(field.data(), field.size(), fileName, fileNameW);
  if (WStrLen(fileNameW) >= NameBufferSize || StrLen(fileName) >= NameBufferSize) __builtin_trap();
  return 0;
}
