/*
 * Writes LZ streams symbol by symbol. CodeBook makes canonical codes from lengths, and Tables or
 * UseTables split the 404 lengths into four books. Each symbol method puts a code and its extra
 * bits, while CopyExpected repeats the copy into `expected`. Recent distances, the last match and
 * the low-distance repeat state carry over between calls, so books must be installed before the
 * first symbol.
 */
#include "testlib/lz_stream_writer.h"

#include <gtest/gtest.h>

namespace {

// The stream's tables written out again on purpose, not taken from
// format/lz_stream.h: streams built here check the decoder against an
// independent reading of the format, so a wrong number in the shared header
// cannot hide behind the same number on both sides.
const uint32_t LengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint32_t LengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint32_t ShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint32_t ShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct Slots {
  uint32_t base[60];
  uint32_t bits[60];
  Slots() {
    const uint32_t perBits[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
    uint32_t slot = 0, b = 0;
    for (uint32_t n = 0; n < 19; ++n)
      for (uint32_t k = 0; k < perBits[n]; ++k, ++slot) {
        base[slot] = b;
        bits[slot] = n;
        b += 1u << n;
      }
  }
};
const Slots DistanceSlots;

// Highest slot whose base is not above value: 13 gives slot 10 (base 12, one extra bit).
uint32_t LengthSlot(uint32_t value) {
  for (uint32_t slot = 27;; --slot)
    if (LengthBase[slot] <= value) return slot;
}

}  // namespace

// Codes count up by symbol within a length and double at the next length; length 0 gets none.
// Lengths {2,1,2} give symbol 1 code 0, and symbols 0 and 2 codes 10 and 11.
CodeBook::CodeBook(const std::vector<uint8_t>& lengths) : lengths(lengths), codes(lengths.size(), 0) {
  uint32_t code = 0;
  for (uint32_t length = 1; length < 16; ++length) {
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == length) codes[s] = code++;
    code <<= 1;
  }
}

void CodeBook::Put(BitWriter& out, uint32_t symbol) const {
  ASSERT_LT(symbol, lengths.size());
  ASSERT_NE(lengths[symbol], 0) << "symbol " << symbol << " has no code";
  out.Put(codes[symbol], lengths[symbol]);
}

std::vector<uint8_t> LzStreamWriter::FullLengths() {
  std::vector<uint8_t> lengths(TableLengths);
  for (uint32_t i = 0; i < TableLengths; ++i) {
    // Main 9 bits (299 of 512 codes), distance 6, low distance 5, repeat length 5.
    lengths[i] = i < 299 ? 9 : i < 359 ? 6 : 5;
  }
  return lengths;
}

// Splits into 299 main, 60 distance, 17 low-distance and 28 repeat-length lengths, keeps all 404
// for delta headers and clears the low-distance repeat state.
void LzStreamWriter::UseTables(const std::vector<uint8_t>& lengths) {
  main = CodeBook(std::vector<uint8_t>(lengths.begin(), lengths.begin() + 299));
  distance = CodeBook(std::vector<uint8_t>(lengths.begin() + 299, lengths.begin() + 359));
  lowDistance = CodeBook(std::vector<uint8_t>(lengths.begin() + 359, lengths.begin() + 376));
  repeatLength = CodeBook(std::vector<uint8_t>(lengths.begin() + 376, lengths.end()));
  previous = lengths;
  lowLast = 0;
  lowRepeats = 0;
}

void LzStreamWriter::Tables(const std::vector<uint8_t>& lengths, bool delta) {
  bits.Align();
  bits.Put(0, 1);
  bits.Put(delta ? 1 : 0, 1);
  for (int i = 0; i < 20; ++i) bits.Put(5, 4);
  const CodeBook lengthCodes(std::vector<uint8_t>(20, 5));
  for (uint32_t i = 0; i < TableLengths; ++i) {
    // Deltas are taken modulo 16: 9 after 6 sends 3, and 5 after 9 sends 12.
    const uint32_t base = delta ? previous[i] : 0;
    lengthCodes.Put(bits, (lengths[i] - base) & 15);
  }
  UseTables(lengths);
}

void LzStreamWriter::Literal(uint8_t value) {
  main.Put(bits, value);
  expected.push_back(value);
}

void LzStreamWriter::Literals(const char* text) {
  for (; *text; ++text) Literal(static_cast<uint8_t>(*text));
}

void LzStreamWriter::CopyExpected(uint32_t length, uint32_t dist) {
  ASSERT_LE(dist, expected.size()) << "the oracle only follows matches inside the data written";
  // Byte by byte, so a distance shorter than the length repeats bytes just appended.
  for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - dist]);
}

void LzStreamWriter::PushDistance(uint32_t dist) {
  recent[3] = recent[2];
  recent[2] = recent[1];
  recent[1] = recent[0];
  recent[0] = dist;
}

void LzStreamWriter::Match(uint32_t length, uint32_t dist, bool lowRepeat) {
  // Each far-distance bonus is taken off before slotting: length 10 at distance 0x3000 codes value
  // 6.
  const uint32_t bonus = (dist >= 0x2000 ? 1 : 0) + (dist >= 0x40000 ? 1 : 0);
  const uint32_t lengthValue = length - bonus - 3;
  const uint32_t lengthSlot = LengthSlot(lengthValue);
  ASSERT_LT(lengthValue - LengthBase[lengthSlot], 1u << LengthBits[lengthSlot]);
  main.Put(bits, 271 + lengthSlot);
  bits.Put(lengthValue - LengthBase[lengthSlot], LengthBits[lengthSlot]);

  const uint32_t value = dist - 1;
  uint32_t slot = 59;
  while (DistanceSlots.base[slot] > value) --slot;
  distance.Put(bits, slot);
  const uint32_t extra = value - DistanceSlots.base[slot];
  const uint32_t extraBits = DistanceSlots.bits[slot];
  // Slots up to 9 send all extra bits directly. Higher slots send all but the low four directly
  // and the low four through the low-distance book.
  if (slot <= 9) {
    bits.Put(extra, extraBits);
  } else if (extraBits > 0) {
    if (extraBits > 4) bits.Put(extra >> 4, extraBits - 4);
    const uint32_t low = extra & 15;
    // Inside a repeat run the low four bits send no code and must equal the last ones; symbol 16
    // covers this match and the next 15.
    if (lowRepeats > 0) {
      EXPECT_EQ(low, lowLast) << "inside a low-distance repeat run";
      --lowRepeats;
    } else if (lowRepeat) {
      EXPECT_EQ(low, lowLast);
      lowDistance.Put(bits, 16);
      lowRepeats = 15;
    } else {
      lowDistance.Put(bits, low);
      lowLast = low;
    }
  }
  PushDistance(dist);
  lastLength = length;
  lastDistance = dist;
  CopyExpected(length, dist);
}

void LzStreamWriter::Recent(uint32_t index, uint32_t length) {
  main.Put(bits, 259 + index);
  const uint32_t dist = recent[index];
  // Moves the chosen distance to the front, so recent[0] is the last one used.
  for (uint32_t i = index; i > 0; --i) recent[i] = recent[i - 1];
  recent[0] = dist;
  // Lengths go out minus 2 with the match length tables, through the repeat-length book.
  const uint32_t slot = LengthSlot(length - 2);
  repeatLength.Put(bits, slot);
  bits.Put(length - 2 - LengthBase[slot], LengthBits[slot]);
  lastLength = length;
  lastDistance = dist;
  CopyExpected(length, dist);
}

void LzStreamWriter::ShortMatch(uint32_t dist) {
  // Distance 10 gives slot 2 (base 8) and an extra value of 1 in three bits.
  uint32_t slot = 7;
  while (ShortBase[slot] + 1 > dist) --slot;
  ASSERT_LT(dist - 1 - ShortBase[slot], 1u << ShortBits[slot]);
  main.Put(bits, 263 + slot);
  bits.Put(dist - 1 - ShortBase[slot], ShortBits[slot]);
  PushDistance(dist);
  lastLength = 2;
  lastDistance = dist;
  CopyExpected(2, dist);
}

void LzStreamWriter::RepeatLast() {
  main.Put(bits, 258);
  if (lastLength != 0) CopyExpected(lastLength, lastDistance);
}

void LzStreamWriter::EndOfEntry(bool keepTables) {
  main.Put(bits, 256);
  // After code 256, a 1 bit means a header follows; a 0 ends the entry, then comes a 1 bit unless
  // the tables are kept.
  bits.Put(0, 1);
  bits.Put(keepTables ? 0 : 1, 1);
}

void LzStreamWriter::NewTables(const std::vector<uint8_t>& lengths, bool delta) {
  main.Put(bits, 256);
  bits.Put(1, 1);
  Tables(lengths, delta);
}

void LzStreamWriter::NextSolidEntry() {
  // Only the bits restart: books, recent distances and `expected` stay, and entryStart marks this
  // entry's first expected byte.
  bits = BitWriter();
  entryStart = expected.size();
}

void LzStreamWriter::FilterRecord(uint32_t flags, const std::vector<uint8_t>& body) {
  main.Put(bits, 257);
  const uint32_t length = static_cast<uint32_t>(body.size());
  // The body length goes in the low three header bits: 1..6 as length-1, 7..262 as 6 and a byte,
  // otherwise 7 and 16 bits. A 10-byte body gives flags|6, then 3.
  if (length >= 1 && length <= 6) {
    bits.Put(flags | (length - 1), 8);
  } else if (length >= 7 && length <= 262) {
    bits.Put(flags | 6, 8);
    bits.Put(length - 7, 8);
  } else {
    bits.Put(flags | 7, 8);
    bits.Put(length, 16);
  }
  for (uint8_t b : body) bits.Put(b, 8);
}
