/*
 * Checks that PackedBitWriter packs values most significant bit first, pads only a partial byte
 * when aligning, and that discarding output keeps bits not yet in a full byte.
 */
#include "pack/bit_writer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PackedBitWriter, MostSignificantBitFirstAcrossBytes) {
  PackedBitWriter w;
  w.WriteBits(1, 1);
  w.WriteBits(0, 2);
  w.WriteBits(0x1F, 5);      // completes 0b10011111
  w.WriteBits(0xABCDE, 20);  // 0xAB 0xCD and 4 bits pending
  EXPECT_EQ(w.BitCount(), 28u);
  w.WriteBits(0x12345678, 32);
  w.AlignToByte();
  std::vector<uint8_t> got(w.Data(), w.Data() + w.Size());
  std::vector<uint8_t> want = {0x9F, 0xAB, 0xCD, 0xE1, 0x23, 0x45, 0x67, 0x80};
  EXPECT_EQ(got, want);
}

TEST(PackedBitWriter, AlignOnBoundaryAddsNothingAndDiscardKeepsPendingBits) {
  PackedBitWriter w;
  w.WriteBits(0xFF, 8);
  w.AlignToByte();
  EXPECT_EQ(w.Size(), 1u);
  w.WriteBits(5, 3);
  // Drops the finished 0xFF only; the pending 101 plus five zero bits make 0xA0.
  w.DiscardBytes();
  w.WriteBits(0, 5);
  ASSERT_EQ(w.Size(), 1u);
  EXPECT_EQ(w.Data()[0], 0xA0);
}
