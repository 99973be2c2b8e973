// Decoding of block headers from raw bytes, written here by hand so that
// these tests do not depend on the archive writer.
#include "archive/header_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/crc32.h"

namespace {

// Appends values little-endian: U16 writes the low byte first and U32 the low half first. U8 keeps
// only the low eight bits.
struct RawBytes {
  std::vector<uint8_t> v;
  void U8(uint32_t x) { v.push_back(uint8_t(x)); }
  void U16(uint32_t x) {
    U8(x);
    U8(x >> 8);
  }
  void U32(uint32_t x) {
    U16(x);
    U16(x >> 16);
  }
  void Str(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
};

// 2019-01-02 03:04:06 as an MS-DOS date and time.
constexpr uint32_t DosTime = (39u << 25) | (1u << 21) | (2u << 16) | (3u << 11) | (4u << 5) | 3u;
// 2020-05-06 07:08:10.
constexpr uint32_t OtherDosTime = (40u << 25) | (5u << 21) | (6u << 16) | (7u << 11) | (8u << 5) | 5u;

// An entry header built by hand, whose defaults give a plain file "a.txt". Bytes writes the fields
// in stored order, adding the two high size words only when LargeSizeFlag is set, then name,
// sub-block data, salt, extended time and trailer. Salt and extended time are written whenever
// their vectors hold bytes, whatever the flags say, so a test must set both the bytes and the
// flag.
struct RawEntry {
  uint8_t type = FileHeaderType;
  uint16_t flags = LongBlockFlag;
  uint32_t packSize = 10;
  uint32_t unpSize = 20;
  uint8_t hostOs = 2;
  uint32_t fileCrc = 0x12345678;
  uint32_t fileTime = DosTime;
  uint8_t unpVer = 29;
  uint8_t method = '3';
  uint32_t attr = 0x20;
  uint32_t highPack = 0;
  uint32_t highUnp = 0;
  std::string name = "a.txt";
  std::string subData;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> extTime;  // extTimeFlags and the groups
  std::string trailer;           // bytes inside headSize that no field covers
  int32_t crcEnd = -1;           // CRC over bytes [2, crcEnd); -1: the whole header

  std::vector<uint8_t> Bytes() const {
    RawBytes b;
    b.U16(0);
    b.U8(type);
    b.U16(flags);
    b.U16(0);
    b.U32(packSize);
    b.U32(unpSize);
    b.U8(hostOs);
    b.U32(fileCrc);
    b.U32(fileTime);
    b.U8(unpVer);
    b.U8(method);
    b.U16(uint32_t(name.size()));
    b.U32(attr);
    if (flags & LargeSizeFlag) {
      b.U32(highPack);
      b.U32(highUnp);
    }
    b.Str(name);
    b.Str(subData);
    b.v.insert(b.v.end(), salt.begin(), salt.end());
    const size_t fieldsEnd = b.v.size() + extTime.size();
    b.v.insert(b.v.end(), extTime.begin(), extTime.end());
    b.Str(trailer);
    // headSize sits at offset 5 and is patched once the full length is known; only its low 16 bits
    // fit.
    b.v[5] = uint8_t(b.v.size());
    b.v[6] = uint8_t(b.v.size() >> 8);
    // A crcEnd of -2 ends the CRC after the extended time and leaves the trailer out.
    const size_t end = crcEnd == -2 ? fieldsEnd : crcEnd < 0 ? b.v.size() : size_t(crcEnd);
    // The CRC runs from offset 2, past the CRC field itself, and only its low 16 bits are stored
    // in bytes 0 and 1.
    const uint32_t crc = Crc32Of(b.v.data() + 2, uint32_t(end - 2));
    b.v[0] = uint8_t(crc);
    b.v[1] = uint8_t(crc >> 8);
    return b.v;
  }
};

// Decodes `bytes` as the reader does: common fields, then the entry.
void Decode(const std::vector<uint8_t>& bytes, EntryHeader& header, HeaderBuffer& buffer) {
  // Both decoders read from the same buffer, the entry decoder going on from the position the
  // common fields leave, so the two calls must come in this order.
  buffer.Append(bytes.data(), uint32_t(bytes.size()));
  DecodeBlockHeader(buffer, header);
  DecodeEntryHeader(buffer, header);
}

// For tests that do not inspect the buffer afterwards.
void Decode(const RawEntry& raw, EntryHeader& header) {
  HeaderBuffer buffer;
  Decode(raw.Bytes(), header, buffer);
}

// The extended-time field: 16 flag bits, little-endian, then the groups as given.
std::vector<uint8_t> ExtTime(uint16_t flags, std::vector<uint8_t> groups) {
  RawBytes b;
  b.U16(flags);
  b.v.insert(b.v.end(), groups.begin(), groups.end());
  return b.v;
}

std::vector<uint8_t> Le32(uint32_t x) {
  return {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(HeaderBuffer, ReadsPastTheEndYieldZerosWithoutAdvancing) {
  HeaderBuffer buffer;
  const uint8_t bytes[] = {0x11, 0x22, 0x33};
  buffer.Append(bytes, 3);
  EXPECT_EQ(buffer.Get16(), 0x2211);
  // Only one byte is left, so the 32-bit read gives 0 and pos stays at 2: a read that does not fit
  // never advances.
  EXPECT_EQ(buffer.Get32(), 0u);
  EXPECT_EQ(buffer.pos, 2);
  EXPECT_EQ(buffer.Get16(), 0);
  uint8_t out[4] = {9, 9, 9, 9};
  // A GetBytes call that does not fit zero-fills the output rather than leaving it as it was.
  buffer.GetBytes(out, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0));
  // The failed reads left pos at 2, so the last byte can still be read.
  EXPECT_EQ(buffer.GetByte(), 0x33);
  EXPECT_EQ(buffer.GetByte(), 0);
  EXPECT_EQ(buffer.pos, 3);
}

TEST(HeaderBuffer, CrcCoversFromOffsetTwo) {
  HeaderBuffer buffer;
  // With nothing past offset 2 the CRC is still the initial value. HeaderCrc returns it
  // uninverted, hence the ~ in the checks below.
  EXPECT_EQ(buffer.HeaderCrc(false), 0xFFFFFFFFu);
  const uint8_t bytes[] = {0xAA, 0xBB, '1', '2', '3'};
  buffer.Append(bytes, 2);
  EXPECT_EQ(buffer.HeaderCrc(false), 0xFFFFFFFFu);
  buffer.Append(bytes + 2, 3);
  EXPECT_EQ(~buffer.HeaderCrc(false), Crc32Of("123", 3));
  buffer.pos = 4;
  // With true the CRC stops at pos, covering bytes 2 and 3, "12".
  EXPECT_EQ(~buffer.HeaderCrc(true), Crc32Of("12", 2));
}

TEST(HeaderDecoder, ExtendedTimeEveryNibbleForm) {
  struct Case {
    const char* what;
    uint16_t flags;
    std::vector<uint8_t> groups = {};
    // Expected: mtime second and rest; ctime year, second, rest (0 where
    // not given).
    uint32_t mSecond;
    int32_t mRest = 0;
    int32_t cYear = 0;
    uint32_t cSecond = 0;
    int32_t cRest = 0;
  };
  // The flag word holds one nibble per time: modification in the top nibble, then creation, last
  // access and archiving. In a nibble, 8 marks the time present, 4 adds one second, and the low
  // two bits give 0 to 3 extra bytes, stored low first into the top of rest; one byte 0x12 gives
  // 0x120000. Modification reuses fileTime, whose second field 3 times 2 gives 6. The other times
  // read their own DOS time first; OtherDosTime gives year 1980 + 40 = 2020 and second 10.
  const Case cases[] = {
      {.what = "modification only present", .flags = 0x8000, .mSecond = 6},
      {.what = "modification plus one second", .flags = 0xC000, .mSecond = 7},
      {.what = "modification, one byte is the high byte", .flags = 0x9000, .groups = {0x12}, .mSecond = 6,
       .mRest = 0x120000},
      {.what = "modification, two bytes", .flags = 0xA000, .groups = {0x34, 0x12}, .mSecond = 6,
       .mRest = 0x123400},
      {.what = "modification, three bytes low first", .flags = 0xB000, .groups = {0x56, 0x34, 0x12},
       .mSecond = 6, .mRest = 0x123456},
      {.what = "modification, all bits", .flags = 0xF000, .groups = {0x56, 0x34, 0x12}, .mSecond = 7,
       .mRest = 0x123456},
      {.what = "modification nibble absent keeps fileTime", .flags = 0x0000, .mSecond = 6},
      {.what = "absent nibble with size bits stores nothing", .flags = 0x3000, .mSecond = 6},
      {.what = "creation DOS time only", .flags = 0x0800, .groups = Le32(OtherDosTime), .mSecond = 6,
       .cYear = 2020, .cSecond = 10},
      {.what = "creation 0xF: DOS, one second, three bytes", .flags = 0x0F00,
       .groups = Cat(Le32(OtherDosTime), {0x01, 0x02, 0x03}), .mSecond = 6, .cYear = 2020, .cSecond = 11,
       .cRest = 0x030201},
      {.what = "creation with one byte", .flags = 0x0D00, .groups = Cat(Le32(OtherDosTime), {0x7F}),
       .mSecond = 6, .cYear = 2020, .cSecond = 11, .cRest = 0x7F0000},
      {.what = "modification and creation", .flags = 0x9A00,
       .groups = Cat({0x44}, Cat(Le32(OtherDosTime), {0x22, 0x11})), .mSecond = 6, .mRest = 0x440000,
       .cYear = 2020, .cSecond = 10, .cRest = 0x112200},
  };
  for (const Case& c : cases) {
    RawEntry raw;
    // ExtendedTimeFlag makes the decoder read the extended-time field that Bytes appends.
    raw.flags |= ExtendedTimeFlag;
    raw.extTime = ExtTime(c.flags, c.groups);
    EntryHeader header;
    HeaderBuffer buffer;
    Decode(raw.Bytes(), header, buffer);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(header.mtime.year, 2019);
    EXPECT_EQ(header.mtime.minute, 4);
    EXPECT_EQ(header.mtime.second, c.mSecond);
    EXPECT_EQ(header.mtime.rest, c.mRest);
    EXPECT_EQ(header.ctime.year, c.cYear);
    EXPECT_EQ(header.ctime.second, c.cSecond);
    EXPECT_EQ(header.ctime.rest, c.cRest);
    EXPECT_EQ(header.atime.year, 0);
    EXPECT_EQ(header.arcTime.year, 0);
    // Every group was consumed: the CRC up to the position covers it all.
    EXPECT_EQ(buffer.pos, buffer.size);
  }
}

TEST(HeaderDecoder, LastAccessAndArchivingTimes) {
  RawEntry raw;
  raw.flags |= ExtendedTimeFlag;
  // In 0x008E the modification and creation nibbles are 0, last access is 8 (DOS time only) and
  // archiving is E (present, one second, two bytes). So archiving gets DosTime plus one second, 7,
  // and rest 0xCDAB00 from the bytes 0xAB and 0xCD.
  raw.extTime = ExtTime(0x008E, Cat(Le32(OtherDosTime), Cat(Le32(DosTime), {0xAB, 0xCD})));
  EntryHeader header;
  Decode(raw, header);
  EXPECT_EQ(header.atime.year, 2020);
  EXPECT_EQ(header.atime.rest, 0);
  EXPECT_EQ(header.arcTime.year, 2019);
  EXPECT_EQ(header.arcTime.second, 7u);
  EXPECT_EQ(header.arcTime.rest, 0xCDAB00);
  EXPECT_EQ(header.ctime.year, 0);
}

TEST(HeaderDecoder, TruncatedHeaderDecodesToZeros) {
  RawEntry raw;
  raw.flags |= SaltFlag | ExtendedTimeFlag;
  raw.salt = {1, 2, 3, 4, 5, 6, 7, 8};
  raw.extTime = ExtTime(0x8000, {});
  std::vector<uint8_t> bytes = raw.Bytes();
  // Ends right after hostOs. A field that does not fit reads as 0 without
  // advancing, so the single bytes behind it read from the same place.
  bytes.resize(16);
  EntryHeader header;
  // Set beforehand so that an empty result shows the name was overwritten, from a nameSize read as
  // 0.
  header.fileName[0] = 'x';
  HeaderBuffer buffer;
  Decode(bytes, header, buffer);
  EXPECT_EQ(header.packSize, 10u);
  EXPECT_EQ(header.unpSize, 20u);
  EXPECT_EQ(header.hostOs, 2);
  EXPECT_EQ(header.fileCrc, 0u);
  EXPECT_EQ(header.fileTime, 0u);
  EXPECT_EQ(header.method, 0);
  EXPECT_EQ(header.nameSize, 0);
  EXPECT_STREQ(header.fileName, "");
  EXPECT_EQ(std::vector<uint8_t>(header.salt, header.salt + 8), std::vector<uint8_t>(8, 0));
  // The stored CRC covers the full header, while the buffer holds only its first 16 bytes.
  EXPECT_NE(ComputedEntryHeaderCrc(buffer, header), header.headCrc);
}

TEST(HeaderDecoder, HeaderCrcWithAndWithoutEntryCommentFlag) {
  // Bytes behind the last decoded field are inside headSize. Without
  // EntryCommentFlag they are covered by the CRC, with it they are not.
  RawEntry whole;
  whole.trailer = "extra";
  EntryHeader header;
  HeaderBuffer buffer;
  Decode(whole.Bytes(), header, buffer);
  EXPECT_EQ(ComputedEntryHeaderCrc(buffer, header), header.headCrc);

  RawEntry partial = whole;
  // The three-byte extended time (0xB000) is the last decoded field, so decoding ends right before
  // the trailer.
  partial.flags |= EntryCommentFlag | ExtendedTimeFlag;
  partial.extTime = ExtTime(0xB000, {1, 2, 3});
  partial.crcEnd = -2;  // up to the end of the extended time
  EntryHeader header2;
  HeaderBuffer buffer2;
  Decode(partial.Bytes(), header2, buffer2);
  EXPECT_EQ(ComputedEntryHeaderCrc(buffer2, header2), header2.headCrc);

  // The same bytes without the flag: the CRC over the whole header differs.
  RawEntry mismatch = partial;
  // Only the flag changes; the stored CRC still leaves the trailer out.
  mismatch.flags &= uint16_t(~EntryCommentFlag);
  EntryHeader header3;
  HeaderBuffer buffer3;
  Decode(mismatch.Bytes(), header3, buffer3);
  EXPECT_NE(ComputedEntryHeaderCrc(buffer3, header3), header3.headCrc);
}

TEST(HeaderDecoder, FileHeaderAdjustments) {
  struct Case {
    uint8_t unpVer;
    uint8_t hostOs;
    uint32_t attr;
    uint16_t flags;
    bool directory;
    uint32_t attrAfter;
  };
  const Case cases[] = {
      // old version, folder attribute: a folder
      {.unpVer = 15, .hostOs = 2, .attr = 0x10, .flags = 0, .directory = true, .attrAfter = 0x10},
      // from version 20 the flags alone decide
      {.unpVer = 20, .hostOs = 2, .attr = 0x10, .flags = 0, .directory = false, .attrAfter = 0x10},
      {.unpVer = 15, .hostOs = 2, .attr = 0x20, .flags = 0, .directory = false, .attrAfter = 0x20},
      // host 3 keeps its bits here
      {.unpVer = 29, .hostOs = 3, .attr = 0x81ED, .flags = 0, .directory = false, .attrAfter = 0x81ED},
      // above 5: replaced
      {.unpVer = 29, .hostOs = 6, .attr = 0x81ED, .flags = 0, .directory = false, .attrAfter = 0x20},
      {.unpVer = 29, .hostOs = 6, .attr = 0x41ED, .flags = DirectoryMask, .directory = true,
       .attrAfter = 0x10},
      {.unpVer = 29, .hostOs = 2, .attr = 0x00, .flags = DirectoryMask, .directory = true, .attrAfter = 0x00},
  };
  // Each case starts from LongBlockFlag and adds its own flags. The last case shows that host 2
  // keeps even an attribute of 0 for a directory, where host 6 gets 0x10 put in.
  for (const Case& c : cases) {
    RawEntry raw;
    raw.unpVer = c.unpVer;
    raw.hostOs = c.hostOs;
    raw.attr = c.attr;
    raw.flags |= c.flags;
    EntryHeader header;
    Decode(raw, header);
    EXPECT_EQ(header.IsDirectory(), c.directory) << int(c.unpVer) << " " << int(c.hostOs);
    EXPECT_EQ(header.fileAttr, c.attrAfter) << int(c.unpVer) << " " << int(c.hostOs);
  }
  // A sub-block is never adjusted.
  RawEntry sub;
  // Each of these values changes a file entry: unpVer 15 with 0x10 makes it a directory, and host
  // 9 replaces the attribute. The sub-block keeps both as stored.
  sub.type = SubBlockType;
  sub.unpVer = 15;
  sub.attr = 0x10;
  sub.hostOs = 9;
  EntryHeader header;
  Decode(sub, header);
  EXPECT_FALSE(header.IsDirectory());
  EXPECT_EQ(header.fileAttr, 0x10u);
}

TEST(HeaderDecoder, Sizes) {
  struct Case {
    uint16_t flags;
    uint32_t pack, unp, highPack, highUnp;
    uint64_t fullPack, fullUnp;
  };
  // Without LargeSizeFlag, an unpSize of 0xFFFFFFFF marks an unknown size and becomes
  // 0x7FFFFFFF00000000. With the flag, the same low word and a high word of 0 give plain
  // 0xFFFFFFFF. The high words sit above bit 32, so highPack 2 and pack 1 give 0x200000001.
  const Case cases[] = {
      {.flags = 0, .pack = 10, .unp = 20, .highPack = 0, .highUnp = 0, .fullPack = 10, .fullUnp = 20},
      // unknown size
      {.flags = 0, .pack = 10, .unp = 0xFFFFFFFF, .highPack = 0, .highUnp = 0, .fullPack = 10,
       .fullUnp = 0x7FFFFFFF00000000ull},
      {.flags = LargeSizeFlag, .pack = 1, .unp = 0xFFFFFFFF, .highPack = 2, .highUnp = 0,
       .fullPack = 0x200000001ull, .fullUnp = 0xFFFFFFFFull},
      {.flags = LargeSizeFlag, .pack = 0xFFFFFFFF, .unp = 5, .highPack = 0xFFFFFFFF, .highUnp = 0x80000000,
       .fullPack = 0xFFFFFFFFFFFFFFFFull, .fullUnp = 0x8000000000000005ull},
  };
  for (const Case& c : cases) {
    RawEntry raw;
    raw.flags |= c.flags;
    raw.packSize = c.pack;
    raw.unpSize = c.unp;
    raw.highPack = c.highPack;
    raw.highUnp = c.highUnp;
    EntryHeader header;
    Decode(raw, header);
    EXPECT_EQ(header.fullPackSize, c.fullPack);
    EXPECT_EQ(header.fullUnpSize, c.fullUnp);
    // The name still reads correctly, so the high size words were consumed before it.
    EXPECT_STREQ(header.fileName, "a.txt");
  }
}

TEST(HeaderDecoder, NamesAndSeparators) {
  RawEntry raw;
  raw.name = "dir/sub\\file.txt";
  EntryHeader header;
  Decode(raw, header);
  // Forward slashes become backslashes. nameSize keeps the stored length, 16, and no wide name
  // results without UnicodeNameFlag.
  EXPECT_STREQ(header.fileName, "dir\\sub\\file.txt");
  EXPECT_EQ(header.fileNameW[0], 0);
  EXPECT_EQ(header.nameSize, 16);

  // A UTF-8 name: both forms get backslashes.
  RawEntry utf8;
  utf8.flags |= UnicodeNameFlag;
  utf8.name = "d/\xC3\xA9/f";
  Decode(utf8, header);
  // The name has no zero, so it is read as UTF-8. The é takes one character in the narrow name,
  // which puts the backslashes at indexes 1 and 3.
  EXPECT_EQ(std::u16string(header.fileNameW), u"d\\\u00E9\\f");
  EXPECT_EQ(header.fileName[1], '\\');
  EXPECT_EQ(header.fileName[3], '\\');
  EXPECT_TRUE(header.flags & UnicodeNameFlag);

  // A Unicode form that decodes to nothing drops the flag.
  RawEntry empty;
  empty.flags |= UnicodeNameFlag;
  // A zero followed by only the high byte 0x04: the encoded form gives nothing, so only "abc"
  // remains.
  empty.name = std::string("abc\0\x04", 5);
  Decode(empty, header);
  EXPECT_STREQ(header.fileName, "abc");
  EXPECT_EQ(header.fileNameW[0], 0);
  EXPECT_FALSE(header.flags & UnicodeNameFlag);
}

TEST(HeaderDecoder, OverlongNameIsCutAndFieldsBehindItStillRead) {
  RawEntry raw;
  raw.name = std::string(5000, 'n');
  raw.flags |= SaltFlag;
  raw.salt = {1, 2, 3, 4, 5, 6, 7, 8};
  EntryHeader header;
  HeaderBuffer buffer;
  Decode(raw.Bytes(), header, buffer);
  // The name is cut to 1023 characters. The salt is still read correctly from behind all 5000
  // bytes and the CRC still matches, so the decoder steps over the whole stored name.
  EXPECT_EQ(strlen(header.fileName), 1023u);
  EXPECT_EQ(std::vector<uint8_t>(header.salt, header.salt + 8), raw.salt);
  EXPECT_EQ(ComputedEntryHeaderCrc(buffer, header), header.headCrc);
}

TEST(HeaderDecoder, SubBlockData) {
  RawEntry with;
  with.type = SubBlockType;
  with.name = "CMT";
  with.subData = "payload";
  EntryHeader header;
  Decode(with, header);
  EXPECT_STREQ(header.fileName, "CMT");
  // The sub-block data is what lies between the name and the end of the header.
  ASSERT_EQ(header.subData.count, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header.subData.items), 7), "payload");

  // With a salt, the 8 salt bytes are not sub-block data.
  RawEntry salted = with;
  salted.flags |= SaltFlag;
  salted.salt = {9, 9, 9, 9, 9, 9, 9, 9};
  Decode(salted, header);
  // Bytes puts the salt after the data, and the decoder takes it from there, which leaves 7 data
  // bytes.
  EXPECT_EQ(header.subData.count, 7);
  EXPECT_EQ(header.salt[0], 9);

  // Nothing left for data: empty, also when the size computes below zero.
  RawEntry none = with;
  none.subData.clear();
  Decode(none, header);
  EXPECT_EQ(header.subData.count, 0);
  none.flags |= SaltFlag;  // the salt would be cut off; the size is negative
  Decode(none, header);
  EXPECT_EQ(header.subData.count, 0);
}

TEST(HeaderDecoder, MainAndEndHeaders) {
  RawBytes main;
  // The CRC field is left 0, since only the decoded fields are checked.
  main.U16(0);
  main.U8(ArchiveHeaderType);
  // Main header: CRC, type, flags, headSize 14, a 16-bit highPosAv, a 32-bit posAv, then one
  // encryptVersion byte, written here along with EncryptVersionFlag.
  main.U16(EncryptVersionFlag | SolidFlag);
  main.U16(14);
  main.U16(0x1234);
  main.U32(0x89ABCDEF);
  main.U8(36);
  HeaderBuffer buffer;
  buffer.Append(main.v.data(), uint32_t(main.v.size()));
  ArchiveHeader archive;
  DecodeBlockHeader(buffer, archive);
  DecodeArchiveHeader(buffer, archive);
  EXPECT_EQ(archive.flags, EncryptVersionFlag | SolidFlag);
  EXPECT_EQ(archive.highPosAv, 0x1234);
  EXPECT_EQ(archive.posAv, 0x89ABCDEFu);
  EXPECT_EQ(archive.encryptVersion, 36);

  // End header of 13 bytes: the seven common bytes, a four-byte dataCrc for DataCrcFlag and a
  // two-byte volumeNumber for VolumeNumberFlag.
  RawBytes end;
  end.U16(0);
  end.U8(EndArchiveType);
  end.U16(DataCrcFlag | VolumeNumberFlag);
  end.U16(13);
  end.U32(0xCAFEBABE);
  end.U16(7);
  HeaderBuffer endBuffer;
  endBuffer.Append(end.v.data(), uint32_t(end.v.size()));
  EndArchiveHeader endHeader;
  DecodeBlockHeader(endBuffer, endHeader);
  DecodeEndArchiveHeader(endBuffer, endHeader);
  EXPECT_EQ(endHeader.dataCrc, 0xCAFEBABEu);
  EXPECT_EQ(endHeader.volumeNumber, 7);
}
