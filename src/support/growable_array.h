// Heap arrays of plain elements (bytes, UTF-16 units, 32-bit integers).
// Elements are raw memory: they are neither constructed nor destroyed, and
// new elements are uninitialised. Running out of heap while growing is fatal
// (OutOfMemory), so callers never test the result of Add, Resize or Push.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "support/memory.h"

// The capacity an array grows to when it needs room for `needed` elements.
// Growing by a quarter plus a constant keeps repeated small additions cheap
// without doubling large buffers. Answers -1 when the request cannot be held
// in a signed 32-bit count at all.
int32_t GrowCapacity(int32_t capacity, int64_t needed);

template <typename T>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

public:
  T* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  GrowableArray() = default;
  ~GrowableArray() { MemFree(items); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  T& operator[](int32_t i) {
    assert(i >= 0 && i < count);
    return items[i];
  }
  const T& operator[](int32_t i) const {
    assert(i >= 0 && i < count);
    return items[i];
  }

  // Room for n more elements; count rises by n.
  void Add(int32_t n) {
    assert(n >= 0);
    const int64_t needed = int64_t(count) + n;
    if (needed > capacity) Grow(needed);
    count = int32_t(needed);
  }

  // Sets count to n, growing as Add does when n exceeds the capacity.
  void Resize(int32_t n) {
    assert(n >= 0);
    if (n > capacity) Grow(n);
    count = n;
  }

  void Push(const T& x) {
    // x may live inside this array: copy it before growing moves the block.
    const T value = x;
    Add(1);
    items[count - 1] = value;
  }

  void Clear() {
    MemFree(items);
    items = nullptr;
    count = 0;
    capacity = 0;
  }

  // Becomes a copy of other's elements.
  void Assign(const GrowableArray& other) {
    if (&other == this) return;
    Clear();
    Resize(other.count);
    MemCopy(items, other.items, size_t(other.count) * sizeof(T));
  }

  // Allocates exactly n elements, dropping what was held, and sets both count
  // and capacity to n: for buffers whose final size is known up front.
  void Reserve(int32_t n) {
    assert(n >= 0);
    Clear();
    if (n == 0) return;
    items = static_cast<T*>(MemAlloc(size_t(n) * sizeof(T)));
    if (items == nullptr) OutOfMemory();
    count = n;
    capacity = n;
  }

private:
  void Grow(int64_t needed) {
    const int32_t newCapacity = GrowCapacity(capacity, needed);
    if (newCapacity < 0 || uint64_t(newCapacity) > SIZE_MAX / sizeof(T)) OutOfMemory();
    void* block = MemRealloc(items, size_t(newCapacity) * sizeof(T));
    if (block == nullptr) OutOfMemory();
    items = static_cast<T*>(block);
    capacity = newCapacity;
  }
};

using ByteArray = GrowableArray<uint8_t>;
using WideArray = GrowableArray<char16_t>;
using IntArray = GrowableArray<int32_t>;
