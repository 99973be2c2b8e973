// The default process heap: serialised, so no locking of our own is needed
// even though the program is single-threaded anyway.
#include "support/memory.h"

#include <windows.h>

void* MemAlloc(size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void* MemAllocZeroed(size_t size) {
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

void MemFree(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void* MemRealloc(void* block, size_t size) {
  if (block == nullptr) return MemAlloc(size);
  return HeapReAlloc(GetProcessHeap(), 0, block, size);
}
