// No carry-less multiply off x86: DetectedCpuFeatures().clmul is never set.
#include "support/crc32_paths.h"

uint32_t UpdateCrc32Folded(uint32_t crc, const uint8_t* data, size_t length) {
  return UpdateCrc32Sliced(crc, data, length);
}
