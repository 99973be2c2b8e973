#include "fs/file_security.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) d[at + i] = uint8_t(v >> (8 * i));
}

// Owner and group SIDs with one sub-authority (12 bytes each) and an empty
// access list (8 bytes): 20 + 12 + 12 + 8 bytes.
std::vector<uint8_t> Descriptor() {
  std::vector<uint8_t> d(52, 0);
  d[0] = 1;
  d[2] = 0x04;  // access list present
  d[3] = 0x80;  // self-relative
  Put32(d, 4, 20);
  Put32(d, 8, 32);
  Put32(d, 16, 44);
  d[20] = 1, d[21] = 1, d[27] = 5;
  d[32] = 1, d[33] = 1, d[39] = 5;
  d[44] = 2, d[46] = 8;
  return d;
}

TEST(DescriptorFits, EveryPartMustLieInsideTheBytesGiven) {
  std::vector<uint8_t> d = Descriptor();
  EXPECT_TRUE(DescriptorFits(d.data(), d.size()));
  EXPECT_FALSE(DescriptorFits(d.data(), d.size() - 1));  // the list sticks out
  EXPECT_FALSE(DescriptorFits(d.data(), 19));

  struct Damage {
    size_t at;
    uint32_t value;
  };
  const Damage damages[] = {
      {4, 0xFFFFFFF0u},  // owner far outside
      {4, 8},            // owner inside the header
      {8, 48},           // group runs past the end
      {12, 50},          // audit list too short for its header
      {16, 0x7FFFFFFFu},
  };
  for (const Damage& damage : damages) {
    std::vector<uint8_t> bad = Descriptor();
    Put32(bad, damage.at, damage.value);
    EXPECT_FALSE(DescriptorFits(bad.data(), bad.size())) << damage.at;
  }
  std::vector<uint8_t> manyAuthorities = Descriptor();
  manyAuthorities[21] = 2;  // the owner claims 16 bytes of sub-authorities
  manyAuthorities.resize(35);
  Put32(manyAuthorities, 8, 0);
  Put32(manyAuthorities, 16, 0);
  EXPECT_FALSE(DescriptorFits(manyAuthorities.data(), manyAuthorities.size()));
  std::vector<uint8_t> absolute = Descriptor();
  absolute[3] = 0;  // pointers, not offsets
  EXPECT_FALSE(DescriptorFits(absolute.data(), absolute.size()));
}

}  // namespace
