#include "unpack/ppm_arena.h"

#include <gtest/gtest.h>

TEST(PpmArena, OneMegabyteLayout) {
  PpmArena arena;
  arena.CreateArena(1);
  EXPECT_EQ(arena.BlockSize(), 1048584u);
  EXPECT_EQ(arena.HeapEnd(), 1048572u);
  arena.EmptyArena();
  EXPECT_EQ(arena.textLimit, 131128u);
  EXPECT_EQ(arena.highFree - arena.lowFree, 917448u);
  EXPECT_EQ(arena.textPtr, 0u);
}

TEST(PpmArena, SizeClassesAndSplitting) {
  PpmArena arena;
  arena.CreateArena(1);
  arena.EmptyArena();
  // Five units come from the six-unit class: the next block starts 72 bytes on.
  const uint32_t five = arena.TakeUnits(5);
  EXPECT_EQ(arena.TakeUnits(1), five + 72);

  // Keeping 8 units of a 15-unit block frees 6 units, then 1.
  const uint32_t fifteen = arena.TakeUnits(15);
  arena.ReturnUnits(fifteen, 15);
  const uint32_t eight = arena.ShrinkBlock(arena.TakeUnits(15), 15, 8);
  EXPECT_EQ(eight, fifteen);
  EXPECT_EQ(arena.freeLists[4], fifteen + 8 * 12);  // six units
  EXPECT_EQ(arena.freeLists[0], fifteen + 14 * 12);  // one unit

  // Growing within a class keeps the block; across classes it moves.
  const uint32_t five2 = arena.TakeUnits(5);
  EXPECT_EQ(arena.GrowBlock(five2, 5), five2);
  const uint32_t four = arena.TakeUnits(4);
  EXPECT_NE(arena.GrowBlock(four, 4), four);
}

TEST(PpmArena, ExhaustionGluesNeighboursAndCarvesText) {
  PpmArena arena;
  arena.CreateArena(1);
  arena.EmptyArena();
  uint32_t first = 0;
  uint32_t blocks = 0;
  while (arena.lowFree != arena.highFree) {
    const uint32_t p = arena.TakeUnits(1);
    if (first == 0) first = p;
    ++blocks;
  }
  EXPECT_EQ(blocks, 917448u / 12);
  // Two free neighbours of one unit each are glued into the two units asked
  // for; the first failure of a search glues, the next 255 do not.
  arena.ReturnUnits(first + 12, 1);
  arena.ReturnUnits(first, 1);
  EXPECT_EQ(arena.TakeUnits(2), first);
  EXPECT_EQ(arena.glueCountdown, 255);
  // Nothing left to glue or split: the block comes from the top of the text.
  const uint32_t limit = arena.textLimit;
  EXPECT_EQ(arena.TakeUnits(2), limit - 24);
  EXPECT_EQ(arena.textLimit, limit - 24);
  EXPECT_EQ(arena.glueCountdown, 254);
  // A context unit comes from the one-unit list before the text.
  arena.ReturnUnits(first + 12 * 5, 1);
  EXPECT_EQ(arena.TakeContextUnit(), first + 12 * 5);
}

TEST(PpmArena, SameSizeKeepsTheBlockOtherSizeReplacesIt) {
  PpmArena arena;
  arena.CreateArena(2);
  const uint8_t* base = arena.Base();
  arena.CreateArena(2);
  EXPECT_EQ(arena.Base(), base);
  arena.CreateArena(1);
  EXPECT_EQ(arena.BlockSize(), 1048584u);
  arena.ReleaseArena();
  EXPECT_FALSE(arena.HasMemory());
  EXPECT_EQ(arena.HeapEnd(), 0u);
}
