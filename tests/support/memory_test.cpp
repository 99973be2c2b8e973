/*
 * Checks the allocation wrappers: zero-sized and null blocks, growth that keeps contents,
 * overlapping moves, and large zeroed blocks freed with their size; plain new must exit like an
 * exhausted array.
 */
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(Memory, ZeroSizedBlocksAreRealBlocks) {
  void* block = MemAlloc(0);
  EXPECT_NE(block, nullptr) << "null would read as exhaustion";
  block = MemRealloc(block, 0);
  EXPECT_NE(block, nullptr);
  MemFree(block);
  MemFree(nullptr);
}

TEST(Memory, ReallocKeepsContents) {
  // A null block makes MemRealloc allocate.
  uint8_t* block = static_cast<uint8_t*>(MemRealloc(nullptr, 16));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; i++) block[i] = uint8_t(i);
  block = static_cast<uint8_t*>(MemRealloc(block, 100000));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; i++) EXPECT_EQ(block[i], i);
  MemFree(block);
}

// Moving up by 3 gives 0,1,2,0,1,2,3,4,5,6; a plain forward byte copy would repeat 0,1,2 over the
// source as it reads.
TEST(Memory, MoveHandlesOverlapBothWays) {
  uint8_t buf[10];
  for (int shift : {3, -3}) {
    for (int i = 0; i < 10; i++) buf[i] = uint8_t(i);
    if (shift > 0)
      MemMove(buf + 3, buf, 7);
    else
      MemMove(buf, buf + 3, 7);
    const uint8_t up[10] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 6};
    const uint8_t down[10] = {3, 4, 5, 6, 7, 8, 9, 7, 8, 9};
    EXPECT_EQ(memcmp(buf, shift > 0 ? up : down, 10), 0) << shift;
  }
}

TEST(Memory, FillCopyEqual) {
  uint8_t a[8], b[8];
  MemFill(a, 0xAB, sizeof a);
  MemCopy(b, a, sizeof b);
  EXPECT_TRUE(MemEqual(a, b, 8));
  b[7] = 0;
  EXPECT_FALSE(MemEqual(a, b, 8));
  // Both argument orders are checked, and a zero length compares equal.
  EXPECT_FALSE(MemEqual(b, a, 8));
  EXPECT_TRUE(MemEqual(a, b, 7));
  EXPECT_TRUE(MemEqual(a, b, 0));
}

#if !defined(MOQ_SANITIZER_ALLOCATOR)
// Standard containers in product code must take the same exit as an
// exhausted GrowableArray, not abort.
TEST(MemoryDeathTest, ExhaustedNewTakesTheOutOfMemoryExit) {
  // The volatile size makes the request happen at run time with SIZE_MAX / 2 bytes.
  EXPECT_EXIT(
      {
        volatile size_t huge = SIZE_MAX / 2;
        char* block = new char[huge];
        block[0] = 1;
      },
      testing::ExitedWithCode(8), "");
}
#endif

TEST(Memory, LargeBlocksAreZeroedAndWritableEndToEnd) {
  // Below, at and around the huge-page size, and an odd size the mapping
  // must be trimmed for.
  for (size_t size : {size_t{0}, size_t{100}, size_t{2} << 20, (size_t{4} << 20) + 1, size_t{3} << 20}) {
    uint8_t* block = static_cast<uint8_t*>(MemAllocLargeZeroed(size));
    ASSERT_NE(block, nullptr) << size;
    // A zero size is still probed through one byte, so such a block has at least one.
    const size_t n = size != 0 ? size : 1;
    size_t nonZero = 0;
    for (size_t i = 0; i < n; i++) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u) << size;
    block[n - 1] = 2;
    block[0] = 1;
    EXPECT_EQ(block[0], 1) << size;
    // For a one-byte block the write of 1 comes last and replaces the 2.
    EXPECT_EQ(block[n - 1], n > 1 ? 2 : 1) << size;
    MemFreeLarge(block, size);
  }
  MemFreeLarge(nullptr, size_t{4} << 20);
}
