#include "support/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

// Anonymous memory is zero-filled. Transparent huge pages need 2 MiB
// alignment, so the mapping is made one huge page larger and trimmed to an
// aligned block. The advice is only a hint: without huge pages the block
// works the same, one fault per small page. Under AddressSanitizer the heap
// is used instead, whose guard zones catch an access past either end.
static constexpr size_t HugePage = size_t{2} << 20;

static bool FromHeap(size_t size) {
#ifdef MOQ_SANITIZER_ALLOCATOR
  (void)size;
  return true;
#else
  return size < HugePage;
#endif
}

void* MemAllocLargeZeroed(size_t size) {
  size = AtLeastOne(size);
  if (FromHeap(size)) {
    return calloc(1, size);
  }
  const size_t span = size + HugePage;
  void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    return nullptr;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t{HugePage} - 1);
  if (aligned > start) {
    munmap(mapping, aligned - start);
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t tail = aligned + ((size + page - 1) & ~(page - 1));
  if (start + span > tail) {
    munmap(reinterpret_cast<void*>(tail), start + span - tail);
  }
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void MemFreeLarge(void* block, size_t size) {
  size = AtLeastOne(size);
  if (FromHeap(size)) {
    free(block);
  } else if (block != nullptr) {
    munmap(block, size);
  }
}

// Linux counts the page cache it would give back as available; the free
// pages alone would understate a machine that has been reading files.
uint64_t MemoryAvailable() {
  if (FILE* info = fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kilobytes = 0;
    bool found = false;
    while (!found && fgets(line, sizeof line, info) != nullptr)
      found = sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
    fclose(info);
    if (found) return uint64_t(kilobytes) * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}
