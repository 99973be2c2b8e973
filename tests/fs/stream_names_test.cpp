#include "fs/stream_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An "STM" sub-block's raw name: UTF-16 low byte first, no terminator.
std::vector<uint8_t> Raw(const std::u16string& name) {
  std::vector<uint8_t> bytes;
  for (char16_t c : name) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

StreamNameCheck Make(const std::u16string& file, const std::u16string& name, StreamPath& out) {
  const std::vector<uint8_t> raw = Raw(name);
  return MakeStreamPath(file.c_str(), raw.data(), raw.size(), out);
}

// Whatever the name says, the path names a stream of the file itself.
TEST(StreamPath, HostileNamesLandOnTheFileItself) {
  struct Case {
    std::u16string file, name, path, stream;
  };
  const Case cases[] = {
      {u"out\\a.txt", u":evil", u"out\\a.txt:evil", u"evil"},
      {u"out\\a.txt", u":..\\..\\evil", u"out\\a.txt:evil", u"evil"},
      {u"out\\a.txt", u":../../evil", u"out\\a.txt:evil", u"evil"},
      {u"out\\a.txt", u":x\\..\\..\\evil", u"out\\a.txt:evil", u"evil"},
      {u"out\\a.txt", u":C:\\Windows\\evil", u"out\\a.txt:Windows\\evil", u"Windows\\evil"},
      {u"out\\a.txt", u":\\\\server\\share\\evil", u"out\\a.txt:evil", u"evil"},
      {u"out\\a.txt", u":\\evil", u"out\\a.txt:evil", u"evil"},
      {u"out\\a.txt", u":Zone.Identifier:$DATA", u"out\\a.txt:Zone.Identifier:$DATA",
       u"Zone.Identifier:$DATA"},
      // A one-letter file name is not a drive.
      {u"x", u":s", u".\\x:s", u"s"},
      {u"xy", u":s", u"xy:s", u"s"},
      // A zero unit ends the name.
      {u"a", std::u16string(u":ab\0cd", 6), u".\\a:ab", u"ab"},
  };
  for (const Case& c : cases) {
    StreamPath out;
    EXPECT_EQ(Make(c.file, c.name, out), StreamNameCheck::Ok) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(std::u16string(out.path), c.path);
    EXPECT_EQ(std::u16string(out.Name()), c.stream);
  }
}

TEST(StreamPath, NamesThatNameNoStreamAreRefused) {
  const std::u16string refused[] = {
      u"evil",            // no ':' first
      u"",                // nothing at all
      u":",               // an empty name would open the file's own data
      u":..",             // nothing left once made safe
      u":..\\",           //
      u"::$DATA",         // the file's own data
      u"\\:evil",         //
  };
  for (const std::u16string& name : refused) {
    StreamPath out;
    EXPECT_EQ(Make(u"a.txt", name, out), StreamNameCheck::Malformed) << std::string(name.begin(), name.end());
  }
}

TEST(StreamPath, FileAndStreamNameMustFitOneNameBuffer) {
  const std::u16string file(1000, u'f');
  StreamPath out;
  // 1000 + 23 units is the most a name buffer holds with its terminator.
  EXPECT_EQ(Make(file, u":" + std::u16string(22, u's'), out), StreamNameCheck::Ok);
  EXPECT_EQ(Make(file, u":" + std::u16string(23, u's'), out), StreamNameCheck::TooLong);
  // An odd last byte is no unit.
  std::vector<uint8_t> raw = Raw(u":" + std::u16string(22, u's'));
  raw.push_back('x');
  EXPECT_EQ(MakeStreamPath(file.c_str(), raw.data(), raw.size(), out), StreamNameCheck::Ok);
}

}  // namespace
