/*
 * Checks that BitReader takes bits most significant first across byte boundaries and keeps bytePos
 * and bitPos in step. It also checks that PeekBits16 looks ahead without consuming and reads zeros
 * past the buffer.
 */
#include "unpack/bit_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "testlib/bit_writer.h"

TEST(BitReader, ReadsMostSignificantBitFirstAcrossBytes) {
  BitWriter w;
  w.Put(0x5, 3);
  w.Put(0x1ABC, 13);
  w.Put(0x3, 2);
  w.Put(0xFFFF, 16);
  auto reader = std::make_unique<BitReader>();
  const auto bytes = w.Bytes();
  reader->Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(reader->ReadBits(3), 0x5u);
  // PeekBits16 returns the next 16 bits without moving. The 13 wanted bits are its top bits, hence
  // the shift right by 3.
  EXPECT_EQ(reader->PeekBits16() >> 3, 0x1ABCu);
  EXPECT_EQ(reader->ReadBits(13), 0x1ABCu);
  // 3 + 13 bits are exactly two bytes. The next 2 + 16 bits bring the total to 34, which is byte
  // 4, bit 2.
  EXPECT_EQ(reader->bytePos, 2);
  EXPECT_EQ(reader->bitPos, 0);
  EXPECT_EQ(reader->ReadBits(2), 0x3u);
  EXPECT_EQ(reader->ReadBits(16), 0xFFFFu);
  EXPECT_EQ(reader->bytePos, 4);
  EXPECT_EQ(reader->bitPos, 2);
}

TEST(BitReader, PositionsPastTheBufferReadTheZeroTail) {
  auto reader = std::make_unique<BitReader>();
  for (int32_t i = 0; i < BitReader::BufferSize; ++i) {
    reader->buffer[i] = 0xFF;
  }
  reader->bytePos = BitReader::BufferSize - 1;
  // The last 0xFF byte is followed by zeros, so the 16 bits read 0xFF00.
  EXPECT_EQ(reader->PeekBits16(), 0xFF00u);
  // A hostile stream can push the position anywhere; look-ahead stays inside.
  for (int32_t pos : {BitReader::BufferSize, BitReader::BufferSize + 5, 1 << 30, -7}) {
    reader->bytePos = pos;
    reader->bitPos = 7;
    EXPECT_EQ(reader->PeekBits16(), 0u) << pos;
  }
}
