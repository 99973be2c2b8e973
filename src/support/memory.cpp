// The byte primitives and the out-of-memory path; the heap calls themselves
// live in the platform files.
#include "support/memory.h"

#include <cstdlib>
#include <cstring>

void MemFill(void* dst, int value, size_t n) {
  // Skipping the call when n is 0 lets callers pass a null pointer together with no bytes.
  if (n != 0) memset(dst, value, n);
}

void MemWipe(void* dst, size_t n) {
  // Each store goes through a volatile pointer, so the compiler must keep every one of them.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(dst);
  for (size_t i = 0; i < n; i++) p[i] = 0;
}

void MemCopy(void* dst, const void* src, size_t n) {
  if (n != 0) memcpy(dst, src, n);
}

void MemMove(void* dst, const void* src, size_t n) {
  if (n != 0) memmove(dst, src, n);
}

bool MemEqual(const void* a, const void* b, size_t n) {
  return n == 0 || memcmp(a, b, n) == 0;
}

static void DefaultOutOfMemory() {
  exit(8);
}

static void (*outOfMemoryHandler)() = DefaultOutOfMemory;

void SetOutOfMemoryHandler(void (*handler)()) {
  // Null puts the default handler back.
  outOfMemoryHandler = handler != nullptr ? handler : DefaultOutOfMemory;
}

void OutOfMemory() {
  outOfMemoryHandler();
  // Reached only when a handler returns; it keeps the noreturn promise with exit code 8.
  exit(8);
}
