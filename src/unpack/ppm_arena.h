// The fixed block of memory in which the PPM model keeps its contexts, state
// arrays and the text of recent symbols.
//
// Memory is counted in 12-byte units and free blocks are kept in 38 size
// classes; when a class and the untouched middle run dry, free neighbours
// are glued together. The model restarts exactly when an allocation here
// fails, and the encoder must restart at the same symbol, so the allocator's
// every rule (class sizes, list order, when gluing runs, carving from the
// text area) is part of the stream format and must not be "improved".
//
// References into the arena are 32-bit byte offsets from its base, 0 meaning
// none, so that the 12-byte context and 6-byte state records keep their
// sizes in 64-bit builds too and the arena holds as many of them as it does
// in the 32-bit stub.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

class PpmArena {
public:
  static constexpr uint32_t UnitSize = 12;
  static constexpr uint32_t SizeClasses = 38;
  static constexpr uint32_t MaxUnits = 128;
  static constexpr uint32_t MaxMegabytes = 256;

  PpmArena();
  ~PpmArena() { ReleaseArena(); }
  PpmArena(const PpmArena&) = delete;
  PpmArena& operator=(const PpmArena&) = delete;

  // An arena of `megabytes` MB (1..256); one of that size already in place
  // is kept. A system heap that cannot supply it ends the process through
  // OutOfMemory(), after the previous block has been released.
  void CreateArena(uint32_t megabytes);
  void ReleaseArena();
  bool HasMemory() const { return arenaSize != 0; }
  // Forgets every allocation: the model restarts from here.
  void EmptyArena();

  // Blocks of units; 0 when the arena is exhausted. The usual cases are
  // inline below, as the model takes a block for most symbols it adds.
  uint32_t TakeUnits(uint32_t n);
  uint32_t TakeContextUnit();
  // A block of n + 1 units holding the first n units of p; 0 (p unchanged)
  // when the arena is exhausted.
  uint32_t GrowBlock(uint32_t p, uint32_t n);
  // A block of m < n units holding the first m units of p.
  uint32_t ShrinkBlock(uint32_t p, uint32_t n, uint32_t m);
  void ReturnUnits(uint32_t p, uint32_t n);

  uint8_t* Base() const { return heap; }
  // Bytes addressable from Base(): every reference the model follows must
  // keep its record below this.
  uint32_t BlockSize() const { return blockSize; }
  // The highest offset a context or state reference may have.
  uint32_t HeapEnd() const { return heapEnd; }

  // The text area: one byte per coded symbol, from offset 0 up to textLimit.
  uint32_t textPtr = 0;
  uint32_t textLimit = 0;

  // Allocator state, visible to the tests of its rules.
  uint32_t unitsStart = 0;
  uint32_t lowFree = 0;
  uint32_t highFree = 0;
  uint8_t glueCountdown = 0;
  uint32_t freeLists[SizeClasses] = {};

private:
  void PushFree(uint32_t p, uint32_t index) {
    Store32(p, freeLists[index]);
    freeLists[index] = p;
  }
  uint32_t PopFree(uint32_t index) {
    const uint32_t p = freeLists[index];
    freeLists[index] = Load32(p);
    return p;
  }
  uint32_t TakeUnitsSlow(uint32_t index);
  uint32_t MoveToLargerBlock(uint32_t p, uint32_t n);
  void SplitFreeBlock(uint32_t p, uint32_t fromIndex, uint32_t toIndex);
  void MergeFreeBlocks();

  uint32_t Load32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, heap + at, 4);
    return v;
  }
  void Store32(uint32_t at, uint32_t v) { std::memcpy(heap + at, &v, 4); }
  uint16_t Load16(uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, heap + at, 2);
    return v;
  }
  void Store16(uint32_t at, uint16_t v) { std::memcpy(heap + at, &v, 2); }

  uint8_t* heap = nullptr;
  uint32_t arenaSize = 0;
  uint32_t heapEnd = 0;
  uint32_t blockSize = 0;
};

namespace ppm_arena_classes {

struct SizeClassTables {
  uint8_t unitsForIndex[PpmArena::SizeClasses];
  uint8_t indexForUnits[PpmArena::MaxUnits];
};

// 1..4 units one by one, then steps of 2, 3 and 4 units, four classes each
// for the first three steps: 38 classes up to 128 units.
constexpr SizeClassTables MakeSizeClassTables() {
  SizeClassTables t{};
  uint32_t units = 0;
  for (uint32_t i = 0; i < PpmArena::SizeClasses; ++i) {
    units += i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
    t.unitsForIndex[i] = static_cast<uint8_t>(units);
  }
  for (uint32_t k = 0, i = 0; k < PpmArena::MaxUnits; ++k) {
    while (t.unitsForIndex[i] < k + 1) ++i;
    t.indexForUnits[k] = static_cast<uint8_t>(i);
  }
  return t;
}

inline constexpr SizeClassTables Classes = MakeSizeClassTables();
static_assert(Classes.unitsForIndex[3] == 4 && Classes.unitsForIndex[4] == 6 &&
              Classes.unitsForIndex[8] == 15);
static_assert(Classes.unitsForIndex[12] == 28 && Classes.unitsForIndex[37] == 128);
static_assert(Classes.indexForUnits[4] == 4, "5 units come from the 6-unit class");

constexpr uint32_t Units(uint32_t index) {
  return Classes.unitsForIndex[index];
}
constexpr uint32_t IndexFor(uint32_t units) {
  return Classes.indexForUnits[units - 1];
}

}  // namespace ppm_arena_classes

inline uint32_t PpmArena::TakeUnits(uint32_t n) {
  assert(n >= 1 && n <= MaxUnits);
  const uint32_t index = ppm_arena_classes::IndexFor(n);
  if (freeLists[index] != 0) {
    return PopFree(index);
  }
  const uint32_t bytes = UnitSize * ppm_arena_classes::Units(index);
  if (highFree - lowFree >= bytes) {
    const uint32_t p = lowFree;
    lowFree += bytes;
    return p;
  }
  return TakeUnitsSlow(index);
}

inline uint32_t PpmArena::TakeContextUnit() {
  if (highFree != lowFree) {
    highFree -= UnitSize;
    return highFree;
  }
  if (freeLists[0] != 0) {
    return PopFree(0);
  }
  return TakeUnitsSlow(0);
}

// Most blocks have room for one more unit in their size class.
inline uint32_t PpmArena::GrowBlock(uint32_t p, uint32_t n) {
  using ppm_arena_classes::IndexFor;
  return IndexFor(n) == IndexFor(n + 1) ? p : MoveToLargerBlock(p, n);
}
