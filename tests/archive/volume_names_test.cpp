/*
 * These tests check how volume names advance and how a first volume name is built. The Next helper
 * copies a name into a NameBufferSize buffer, advances it in place with NextVolumeName and returns
 * the result, so each case is one input and its expected output. FindVolumeNumber is checked for
 * where it points in the name. NextVolumeNameW is checked for carrying the narrow change onto a
 * wide name. FirstVolumeName is checked for inserting the first number.
 */
#include "archive/volume_names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/strings.h"

namespace {

// StrCopyZ is given the buffer size, so the copy is always terminated; NextVolumeName then edits
// that same buffer and must stay within it.
std::string Next(const std::string& name, bool oldNumbering) {
  char buffer[NameBufferSize];
  StrCopyZ(buffer, name.c_str(), sizeof buffer);
  NextVolumeName(buffer, oldNumbering);
  return buffer;
}

TEST(VolumeNames, NextVolumeInBothNumberings) {
  struct Case {
    const char* name;
    bool oldNumbering;
    const char* next;
  };
  // Old numbering turns any extension that is not yet numbered into .m00 and counts up, with a
  // carry from 99 into the letter (.m99 gives .n00). New numbering increments a digit group,
  // widening it when the carry runs out (part99 gives part100) and replacing .exe with .moq. When
  // the last name component has no digit, its first character is advanced instead, so d5/arc.moq
  // gives d5/brc.moq.
  const Case cases[] = {
      {.name = "setup.exe", .oldNumbering = true, .next = "setup.m00"},
      {.name = "setup.m00", .oldNumbering = true, .next = "setup.m01"},
      {.name = "setup.m09", .oldNumbering = true, .next = "setup.m10"},
      {.name = "setup.m99", .oldNumbering = true, .next = "setup.n00"},
      {.name = "setup", .oldNumbering = true, .next = "setup.m00"},
      {.name = "SETUP.SFX", .oldNumbering = true, .next = "SETUP.m00"},
      {.name = "archive.moq", .oldNumbering = true, .next = "archive.m00"},
      {.name = "a.999", .oldNumbering = true, .next = "a.A00"},
      {.name = "dir.v1\\setup.exe", .oldNumbering = true, .next = "dir.v1\\setup.m00"},
      {.name = "setup.part1.exe", .oldNumbering = false, .next = "setup.part2.moq"},
      {.name = "setup.part9.moq", .oldNumbering = false, .next = "setup.part10.moq"},
      {.name = "setup.part09.moq", .oldNumbering = false, .next = "setup.part10.moq"},
      {.name = "setup.part99.moq", .oldNumbering = false, .next = "setup.part100.moq"},
      {.name = "setup.part1", .oldNumbering = false, .next = "setup.part2"},
      {.name = "9.moq", .oldNumbering = false, .next = "10.moq"},
      {.name = "a.b2c3.moq", .oldNumbering = false, .next = "a.b3c3.moq"},
      {.name = "c:\\set9\\a.part1.moq", .oldNumbering = false, .next = "c:\\set9\\a.part2.moq"},
      // Digits of a folder are no volume number.
      {.name = "d5/arc.moq", .oldNumbering = false, .next = "d5/brc.moq"},
      {.name = "d9\\9.moq", .oldNumbering = false, .next = "d9\\10.moq"},
      {.name = "5/x.9/a.moq", .oldNumbering = false, .next = "5/x.9/b.moq"},
  };
  // Streaming the input name makes a failing case say which row it came from.
  for (const Case& c : cases) EXPECT_EQ(Next(c.name, c.oldNumbering), c.next) << c.name;
}

TEST(VolumeNames, TheNumberIsFoundFromTheEnd) {
  const char* const name = "x1.part12.moq";
  // Offset 8 of "x1.part12.moq" is the '2' of "12". Offset 3 of "a.b2c3.moq" is the '2' of "b2",
  // the digit the table above increments. With no digit in the last component, the result is that
  // component's start: the name itself, or just past "d5/".
  EXPECT_EQ(FindVolumeNumber(name), name + 8);
  const char* const twoGroups = "a.b2c3.moq";
  EXPECT_EQ(FindVolumeNumber(twoGroups), twoGroups + 3);
  const char* const none = "abc.moq";
  EXPECT_EQ(FindVolumeNumber(none), none);
  const char* const inFolder = "d5/abc.moq";
  EXPECT_EQ(FindVolumeNumber(inFolder), inFolder + 3);
}

TEST(VolumeNames, ANameThatWouldOverflowStaysInItsBuffer) {
  // The name fills the buffer up to the terminator, so part9999 to part10000 needs one character
  // more than fits. The size check only shows the result was cut to the buffer.
  std::string name(NameBufferSize - 1 - 9, 'x');
  name += ".part9999";  // 1023 characters: one more digit does not fit
  EXPECT_EQ(Next(name, false).size(), NameBufferSize - 1);
  // Here too the name fills the buffer. Turning ".m" into ".m00" would add two characters, and the
  // expected output is the unchanged name.
  std::string old(NameBufferSize - 3, 'y');
  old += ".m";
  EXPECT_EQ(Next(old, true), old);
}

TEST(VolumeNames, TheWideNameKeepsItsOwnTextBeforeTheChangedTail) {
  struct Case {
    const char* oldNarrow;
    bool oldNumbering;
    const char16_t* wide;
    const char16_t* next;
  };
  // The narrow names stand for wide ones the code page cannot show.
  const Case cases[] = {
      {.oldNarrow = "?????.part9.moq",
       .oldNumbering = false,
       .wide = u"\u0444\u0430\u0439\u043b\u044b.part9.moq",
       .next = u"\u0444\u0430\u0439\u043b\u044b.part10.moq"},
      {.oldNarrow = "?.exe", .oldNumbering = true, .wide = u"\u00e9.exe", .next = u"\u00e9.m00"},
      {.oldNarrow = "?", .oldNumbering = true, .wide = u"\u00e9", .next = u"\u00e9.m00"},
  };
  for (const Case& c : cases) {
    char next[NameBufferSize];
    StrCopyZ(next, c.oldNarrow, sizeof next);
    NextVolumeName(next, c.oldNumbering);
    char16_t out[NameBufferSize];
    // NextVolumeNameW gets the old and new narrow names and the old wide name. It writes a wide
    // name that keeps the wide text where the narrow one shows '?' and takes the changed tail from
    // the new narrow name.
    ASSERT_TRUE(NextVolumeNameW(c.oldNarrow, next, c.wide, out)) << c.oldNarrow;
    EXPECT_EQ(std::u16string(out), std::u16string(c.next)) << c.oldNarrow;
  }
  char16_t out[NameBufferSize];
  // A wide name that does not match the narrow one gives false.
  EXPECT_FALSE(NextVolumeNameW("a.part1.moq", "a.part2.moq", u"unrelated", out));
}

TEST(VolumeNames, FirstVolumeOfANewNumberingSet) {
  char out[NameBufferSize];
  // ".part1" goes before the extension of the last component.
  ASSERT_TRUE(FirstVolumeName("setup.exe", out, sizeof out));
  EXPECT_STREQ(out, "setup.part1.exe");
  // The dot in "dir.d" belongs to a folder, so "data" counts as having no extension and gets
  // ".part1.moq" appended.
  ASSERT_TRUE(FirstVolumeName("dir.d/data", out, sizeof out));
  EXPECT_STREQ(out, "dir.d/data.part1.moq");
  // "setup.part1.exe" plus its terminator needs 16 bytes, so a 10-byte output is refused.
  EXPECT_FALSE(FirstVolumeName("setup.exe", out, 10));
}

}  // namespace
