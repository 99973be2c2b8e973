/*
 * Builds archives in memory with ArchiveWriter writing into sink_, then damages bytes in place and
 * saves them to a file in the fixture's temporary folder. Each Add method records Size() before
 * writing, so its result is the offset where that block starts. Writer failures are EXPECT checks,
 * so a test goes on and reports them; the Put and Truncate helpers ASSERT their bounds, which
 * returns only from the helper, not the test.
 */
#include "testlib/archive_fixture.h"

#include <gtest/gtest.h>

#include "pack/lz_encoder.h"
#include "support/crc32.h"

ArchiveFixture::ArchiveFixture(const std::string& stub, bool solid) {
  // The stub is written before Begin, so the archive starts after it.
  if (!stub.empty()) {
    EXPECT_TRUE(writer_.WriteStub(stub.data(), stub.size()));
  }
  ArchiveSettings settings;
  settings.solid = solid;
  EXPECT_TRUE(writer_.Begin(settings));
}

ArchiveFixture::ArchiveFixture(const ArchiveSettings& settings) {
  EXPECT_TRUE(writer_.Begin(settings));
}

EntryInfo ArchiveFixture::Info(const std::string& name) {
  // A fixed time makes every run write the same header bytes.
  EntryInfo info;
  info.name = name;
  info.mtime.year = 2021;
  info.mtime.month = 3;
  info.mtime.day = 4;
  info.mtime.hour = 5;
  info.mtime.minute = 6;
  info.mtime.second = 8;
  return info;
}

uint64_t ArchiveFixture::AddFile(const std::string& name, const std::string& data) {
  const uint64_t offset = Size();
  EXPECT_TRUE(writer_.AddStoredFile(Info(name), data.data(), data.size()));
  return offset;
}

uint64_t ArchiveFixture::AddPackedFile(LzEncoder& encoder, const std::string& name, const std::string& data,
                                       bool solid) {
  const uint64_t offset = Size();
  VectorSink packed;
  // The whole entry is packed first, so BeginFile gets the unpacked size and EndFile the CRC of
  // the original data.
  EXPECT_TRUE(encoder.EncodeEntry(reinterpret_cast<const uint8_t*>(data.data()), data.size(), solid, packed));
  PackMethod method;
  method.method = '3';
  method.solid = solid;
  EXPECT_TRUE(writer_.BeginFile(Info(name), method, data.size()));
  EXPECT_TRUE(writer_.WritePacked(packed.bytes.data(), packed.bytes.size()));
  EXPECT_TRUE(writer_.EndFile(Crc32Of(data.data(), uint32_t(data.size()))));
  return offset;
}

uint64_t ArchiveFixture::AddDirectory(const std::string& name) {
  const uint64_t offset = Size();
  EXPECT_TRUE(writer_.AddDirectory(Info(name)));
  return offset;
}

uint64_t ArchiveFixture::AddComment(const std::string& text) {
  const uint64_t offset = Size();
  EXPECT_TRUE(writer_.AddComment(text.data(), text.size()));
  return offset;
}

uint64_t ArchiveFixture::AddSubBlock(const std::string& name, const std::string& data) {
  const uint64_t offset = Size();
  EXPECT_TRUE(writer_.AddSubBlock(name.c_str(), data.data(), data.size(), 0));
  return offset;
}

uint64_t ArchiveFixture::End() {
  const uint64_t offset = Size();
  EXPECT_TRUE(writer_.End());
  return offset;
}

void ArchiveFixture::Put8(uint64_t offset, uint8_t value) {
  ASSERT_LT(offset, Size());
  sink_.bytes[offset] = value;
}

void ArchiveFixture::Put16(uint64_t offset, uint16_t value) {
  // Little-endian: 0x1234 puts 0x34 at offset and 0x12 at offset + 1; Put32 writes its low half
  // first the same way.
  Put8(offset, uint8_t(value));
  Put8(offset + 1, uint8_t(value >> 8));
}

void ArchiveFixture::Put32(uint64_t offset, uint32_t value) {
  Put16(offset, uint16_t(value));
  Put16(offset + 2, uint16_t(value >> 16));
}

void ArchiveFixture::Truncate(uint64_t size) {
  ASSERT_LE(size, Size());
  sink_.bytes.resize(size);
}

void ArchiveFixture::FixHeaderCrc(uint64_t blockOffset) {
  // Bytes 5 and 6 hold headSize, so at least 7 bytes must exist; the CRC covers headSize - 2 bytes
  // from offset 2 and its low 16 bits go to offset 0, so a headSize of 13 covers bytes 2 to 12.
  ASSERT_LE(blockOffset + 7, Size());
  const uint8_t* p = sink_.bytes.data() + blockOffset;
  const uint32_t headSize = uint32_t(p[5] | p[6] << 8);
  ASSERT_LE(blockOffset + headSize, Size());
  Put16(blockOffset, uint16_t(Crc32Of(p + 2, headSize - 2)));
}

std::string ArchiveFixture::WriteFile(const std::string& fileName) {
  folder_.Write(fileName, std::string(sink_.bytes.begin(), sink_.bytes.end()));
  return folder_.Path(fileName);
}
