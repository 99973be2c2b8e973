// CRC-32 of zlib and PNG (reflected, polynomial 0xEDB88320). The running
// value belongs to the caller: callers start at 0xFFFFFFFF and complement the
// result themselves, so the update never inverts.
#pragma once

#include <cstdint>

// Takes the processor's carry-less multiply where it has one and the length
// pays for it, the portable path otherwise; both give the same value.
uint32_t UpdateCrc32(uint32_t crc, const void* data, uint32_t length);

// Start value, feed, complement: the whole convention in one call.
inline uint32_t Crc32Of(const void* data, uint32_t length) {
  return ~UpdateCrc32(0xFFFFFFFFu, data, length);
}
