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

  // Blocks of units; 0 when the arena is exhausted.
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

  static const uint8_t* UnitsForIndex();
  static const uint8_t* IndexForUnits();

private:
  void PushFree(uint32_t p, uint32_t index);
  uint32_t PopFree(uint32_t index);
  uint32_t TakeUnitsSlow(uint32_t index);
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
