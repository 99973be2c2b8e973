#include "support/memory.h"

#include <cstdlib>

// malloc(0) and realloc(p, 0) may answer null, which callers would take for
// exhaustion; the process heap gives a real block for 0 bytes, so do we.
static size_t AtLeastOne(size_t size) {
  return size != 0 ? size : 1;
}

void* MemAlloc(size_t size) {
  return malloc(AtLeastOne(size));
}

void* MemAllocZeroed(size_t size) {
  return calloc(1, AtLeastOne(size));
}

void MemFree(void* block) {
  free(block);
}

void* MemRealloc(void* block, size_t size) {
  return realloc(block, AtLeastOne(size));
}
