// Heap blocks and byte primitives. Allocation never throws: a failed
// allocation is a null result that the caller tests. Only the growable
// containers treat exhaustion as fatal, through OutOfMemory().
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

void* MemAlloc(size_t size);
// A block whose bytes are all zero. Large blocks come zeroed from the
// system, so pages the caller never touches cost nothing.
void* MemAllocZeroed(size_t size);
// A null block is ignored.
void MemFree(void* block);

// A large zeroed block straight from the system, for a buffer that is
// written once from end to end (the decoder's window): where the system has
// large pages it is asked for them, so filling the block takes a few page
// faults instead of one per 4 KiB. Freed with MemFreeLarge and the same size.
void* MemAllocLargeZeroed(size_t size);
void MemFreeLarge(void* block, size_t size);
// Keeps the contents; a null block allocates a new one. Null on failure, and
// the old block then stays valid and owned by the caller.
void* MemRealloc(void* block, size_t size);

// What the process may still take without making the machine page: the
// physical memory not in use, and no more than the address space it has
// left (a 32-bit program's few gigabytes). A budget, not a promise.
uint64_t MemoryAvailable();

void MemFill(void* dst, int value, size_t n);
// Zeroes memory that held a secret (a password, a key). Unlike MemFill it is
// never dropped as a dead store, even right before the memory is freed.
void MemWipe(void* dst, size_t n);
// The regions must not overlap.
void MemCopy(void* dst, const void* src, size_t n);
// Correct for overlapping regions.
void MemMove(void* dst, const void* src, size_t n);
// True when the n bytes are equal.
bool MemEqual(const void* a, const void* b, size_t n);

// What an exhausted heap in a container does. The support library knows no
// error reporting of its own: the application registers its handler at start.
// The default ends the process with exit code 8; a handler that returns is
// followed by that same exit.
void SetOutOfMemoryHandler(void (*handler)());
[[noreturn]] void OutOfMemory();

// Set where AddressSanitizer owns operator new; elsewhere the project's own
// operator new sends an exhausted heap to OutOfMemory() too.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOQ_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MOQ_SANITIZER_ALLOCATOR 1
#endif

// Object creation on the process heap without exceptions: null when the heap
// is exhausted, and the caller decides what that means.
template <typename T, typename... Args>
T* NewObject(Args&&... args) {
  void* block = MemAlloc(sizeof(T));
  return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees an object made by NewObject; null is ignored.
template <typename T>
void DeleteObject(T* object) {
  if (object == nullptr) return;
  object->~T();
  MemFree(object);
}
