// The PPM model's sub-allocator. Offsets, not pointers, throughout: see the
// header. Free blocks keep the offset of the next block of their list in
// their first 4 bytes; while gluing, a free block carries a 12-byte header
// instead (stamp 0xFFFF and unit count as 16-bit values, then the next and
// previous offsets of one doubly linked list).
#include "unpack/ppm_arena.h"

#include <cassert>

#include "support/memory.h"

namespace {

using ppm_arena_classes::IndexFor;
using ppm_arena_classes::Units;

constexpr uint16_t FreeStamp = 0xFFFF;
// Glue header fields.
constexpr uint32_t StampAt = 0;
constexpr uint32_t UnitCountAt = 2;
constexpr uint32_t NextAt = 4;
constexpr uint32_t PrevAt = 8;

}  // namespace

PpmArena::PpmArena() = default;

void PpmArena::CreateArena(uint32_t megabytes) {
  assert(megabytes >= 1 && megabytes <= MaxMegabytes);
  const uint32_t size = megabytes << 20;
  if (size == arenaSize) {
    return;
  }
  // The old block goes first: a hostile size in a later entry neither keeps
  // two arenas alive nor leaks the first when the second cannot be had.
  ReleaseArena();
  const uint32_t usable = size / UnitSize * UnitSize;
  const uint32_t total = usable + UnitSize;
  // The model reaches all over the arena, symbol after symbol: on large
  // pages those reads miss the TLB far less. The block comes zeroed, and
  // only the pages the model touches are ever backed. The units area ends
  // at `size`, and gluing reads a stamp just past the last block: the zero
  // bytes beyond never look like a free block.
  heap = static_cast<uint8_t*>(MemAllocLargeZeroed(total));
  if (heap == nullptr) {
    OutOfMemory();
  }
  arenaSize = size;
  heapEnd = usable;
  blockSize = total;
}

void PpmArena::ReleaseArena() {
  if (arenaSize != 0) {
    MemFreeLarge(heap, blockSize);
    arenaSize = 0;
    heap = nullptr;
    heapEnd = 0;
    blockSize = 0;
    textPtr = 0;
  }
}

void PpmArena::EmptyArena() {
  std::memset(freeLists, 0, sizeof(freeLists));
  textPtr = 0;
  const uint32_t unitsSize = 7 * UnitSize * (arenaSize / 8 / UnitSize);
  const uint32_t textSize = arenaSize - unitsSize;
  unitsStart = lowFree = textLimit = textSize;
  highFree = lowFree + unitsSize;
  glueCountdown = 0;
}

uint32_t PpmArena::TakeUnitsSlow(uint32_t index) {
  if (glueCountdown == 0) {
    glueCountdown = 255;
    MergeFreeBlocks();
    if (freeLists[index] != 0) {
      return PopFree(index);
    }
  }
  for (uint32_t larger = index + 1; larger < SizeClasses; ++larger) {
    if (freeLists[larger] != 0) {
      const uint32_t p = PopFree(larger);
      SplitFreeBlock(p, larger, index);
      return p;
    }
  }
  --glueCountdown;
  // Last resort: carve the block from the top of the text area.
  const uint32_t bytes = UnitSize * Units(index);
  if (textLimit - textPtr > bytes) {
    textLimit -= bytes;
    unitsStart -= bytes;
    return unitsStart;
  }
  return 0;
}

void PpmArena::SplitFreeBlock(uint32_t p, uint32_t fromIndex, uint32_t toIndex) {
  uint32_t rest = Units(fromIndex) - Units(toIndex);
  uint32_t q = p + UnitSize * Units(toIndex);
  uint32_t index = IndexFor(rest);
  if (Units(index) != rest) {
    --index;
    PushFree(q, index);
    q += UnitSize * Units(index);
    rest -= Units(index);
  }
  PushFree(q, IndexFor(rest));
}

uint32_t PpmArena::MoveToLargerBlock(uint32_t p, uint32_t n) {
  const uint32_t q = TakeUnits(n + 1);
  if (q != 0) {
    std::memcpy(heap + q, heap + p, UnitSize * n);
    PushFree(p, IndexFor(n));
  }
  return q;
}

uint32_t PpmArena::ShrinkBlock(uint32_t p, uint32_t n, uint32_t m) {
  const uint32_t oldIndex = IndexFor(n);
  const uint32_t newIndex = IndexFor(m);
  if (oldIndex == newIndex) {
    return p;
  }
  if (freeLists[newIndex] != 0) {
    const uint32_t q = PopFree(newIndex);
    std::memcpy(heap + q, heap + p, UnitSize * m);
    PushFree(p, oldIndex);
    return q;
  }
  SplitFreeBlock(p, oldIndex, newIndex);
  return p;
}

void PpmArena::ReturnUnits(uint32_t p, uint32_t n) { PushFree(p, IndexFor(n)); }

// Glues free neighbours. The list's head lives outside the arena; offset 0
// stands for it (no block starts at 0, the text area does).
void PpmArena::MergeFreeBlocks() {
  uint32_t headNext = 0;
  uint32_t headPrev = 0;
  const auto next = [&](uint32_t b) { return b == 0 ? headNext : Load32(b + NextAt); };
  const auto prev = [&](uint32_t b) { return b == 0 ? headPrev : Load32(b + PrevAt); };
  const auto setNext = [&](uint32_t b, uint32_t v) { b == 0 ? void(headNext = v) : Store32(b + NextAt, v); };
  const auto setPrev = [&](uint32_t b, uint32_t v) { b == 0 ? void(headPrev = v) : Store32(b + PrevAt, v); };
  const auto unlink = [&](uint32_t b) {
    setNext(prev(b), next(b));
    setPrev(next(b), prev(b));
  };

  // The space above the last state array is not a free block, whatever an
  // earlier model left there.
  if (lowFree != highFree) {
    heap[lowFree] = 0;
  }
  for (uint32_t index = 0; index < SizeClasses; ++index) {
    while (freeLists[index] != 0) {
      const uint32_t p = PopFree(index);
      setNext(p, headNext);
      setPrev(p, 0);
      setPrev(headNext, p);
      headNext = p;
      Store16(p + StampAt, FreeStamp);
      Store16(p + UnitCountAt, static_cast<uint16_t>(Units(index)));
    }
  }
  for (uint32_t p = headNext; p != 0; p = next(p)) {
    for (;;) {
      const uint32_t q = p + UnitSize * Load16(p + UnitCountAt);
      assert(q + 2 <= blockSize);
      if (Load16(q + StampAt) != FreeStamp) {
        break;
      }
      const uint32_t joined = uint32_t{Load16(p + UnitCountAt)} + Load16(q + UnitCountAt);
      if (joined >= 0x10000) {
        break;
      }
      unlink(q);
      Store16(p + UnitCountAt, static_cast<uint16_t>(joined));
    }
  }
  while (headNext != 0) {
    uint32_t p = headNext;
    unlink(p);
    uint32_t n = Load16(p + UnitCountAt);
    for (; n > MaxUnits; n -= MaxUnits) {
      PushFree(p, SizeClasses - 1);
      p += UnitSize * MaxUnits;
    }
    uint32_t index = IndexFor(n);
    if (Units(index) != n) {
      --index;
      const uint32_t k = n - Units(index);
      PushFree(p + UnitSize * (n - k), k - 1);
    }
    PushFree(p, index);
  }
}
