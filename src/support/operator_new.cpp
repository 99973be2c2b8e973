// Standard containers and `new` in product code allocate through here, so an
// exhausted heap ends the process the same way as in the project's own
// containers (OutOfMemory, exit code 8). Without exceptions the library's
// own operator new would abort instead.
//
// Sanitizer builds keep the sanitizer's allocator, which checks new/delete
// pairing that this replacement would hide.
#include "support/memory.h"

#if !defined(MOQ_SANITIZER_ALLOCATOR)

static void* AllocateOrExit(size_t size) {
  void* block = MemAlloc(size != 0 ? size : 1);
  if (block == nullptr) OutOfMemory();
  return block;
}

void* operator new(size_t size) { return AllocateOrExit(size); }
void* operator new[](size_t size) { return AllocateOrExit(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size != 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size != 0 ? size : 1); }
void operator delete(void* block) noexcept { MemFree(block); }
void operator delete[](void* block) noexcept { MemFree(block); }
void operator delete(void* block, size_t) noexcept { MemFree(block); }
void operator delete[](void* block, size_t) noexcept { MemFree(block); }

#endif
