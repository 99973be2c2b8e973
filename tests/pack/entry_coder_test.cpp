#include "pack/entry_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Prose(size_t size) {
  const std::string words[] = {"installer ", "extracts ", "the ", "files ", "of ", "a ", "package, ", "then ",
                               "runs ", "setup.\n"};
  std::mt19937 random(3);
  Bytes text;
  while (text.size() < size) {
    const std::string& w = words[random() % 10];
    text.insert(text.end(), w.begin(), w.end());
  }
  text.resize(size);
  return text;
}

// Random blocks repeated far apart: what LZ matches and a byte model cannot.
Bytes RepeatedNoise(size_t size) {
  std::mt19937 random(4);
  Bytes block(20000);
  for (uint8_t& b : block) b = static_cast<uint8_t>(random());
  Bytes data;
  while (data.size() < size) data.insert(data.end(), block.begin(), block.end());
  data.resize(size);
  return data;
}

}  // namespace

TEST(EntryCoder, LevelFivePicksTheSmallerCoderPerEntry) {
  CoderSettings settings;
  settings.level = 5;
  settings.ppmMegabytes = 4;
  EntryCoder coder(settings);
  const Bytes text = Prose(100000);
  const Bytes noise = RepeatedNoise(100000);
  VectorSink sink;
  ASSERT_TRUE(coder.EncodeEntry(text.data(), text.size(), false, sink));
  EXPECT_EQ(coder.ppmEntries, 1u);
  ASSERT_TRUE(coder.EncodeEntry(noise.data(), noise.size(), false, sink));
  EXPECT_EQ(coder.lzEntries, 1u);
  // In a solid archive the first entry's choice holds.
  ASSERT_TRUE(coder.EncodeEntry(text.data(), text.size(), true, sink));
  EXPECT_EQ(coder.lzEntries, 2u);
}

TEST(EntryCoder, PpmOnlyAndLowerLevels) {
  const Bytes noise = RepeatedNoise(50000);
  VectorSink sink;
  CoderSettings ppm;
  ppm.ppmOnly = true;
  ppm.level = 5;
  ppm.ppmMegabytes = 1;
  EntryCoder ppmCoder(ppm);
  ASSERT_TRUE(ppmCoder.EncodeEntry(noise.data(), noise.size(), false, sink));
  EXPECT_EQ(ppmCoder.ppmEntries, 1u);
  CoderSettings lz;
  lz.level = 4;
  EntryCoder lzCoder(lz);
  ASSERT_TRUE(lzCoder.EncodeEntry(Prose(1000).data(), 1000, false, sink));
  EXPECT_EQ(lzCoder.lzEntries, 1u);
}
