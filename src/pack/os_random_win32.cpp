/*
 * Fills the buffer with RtlGenRandom in pieces of at most 0x10000000 bytes, because the length is
 * a ULONG. Any failed call gives false.
 */
#include "pack/os_random.h"

#include <windows.h>
#include <ntsecapi.h>

bool OsRandomBytes(void* out, size_t size) {
  unsigned char* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ULONG n = size < 0x10000000 ? ULONG(size) : 0x10000000ul;
    if (!RtlGenRandom(p, n)) return false;
    p += n;
    size -= n;
  }
  return true;
}
