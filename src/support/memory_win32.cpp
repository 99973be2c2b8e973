// The default process heap: serialised, so the threads that decode ahead
// need no locking of their own.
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

// Committed pages come zero-filled and cost nothing until touched. Large
// pages would need a privilege that installers do not hold.
void* MemAllocLargeZeroed(size_t size) {
  return VirtualAlloc(nullptr, size != 0 ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void MemFreeLarge(void* block, size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

uint64_t MemoryAvailable() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys : status.ullAvailVirtual;
}
