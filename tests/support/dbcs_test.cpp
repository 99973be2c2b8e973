/*
 * Checks that the double-byte-aware scans skip trail bytes, under a scope that switches to a
 * double-byte code page and restores the system's table when it ends.
 */
#include "support/dbcs.h"

#include <gtest/gtest.h>

#include "support/strings.h"
#include "testlib/dbcs_scope.h"

TEST(Dbcs, TrailByteIsNeverASeparator) {
  ScopedDoubleByteCodePage japanese;
  // 0x95 0x5C is one character whose trail byte has the value of '\'.
  const char name[] = "a\x95\x5C" "b\\c\x95\x5C";
  EXPECT_EQ(StrChr(name, '\\'), name + 2) << "the byte scan is fooled";
  // Bytes: 'a', lead 0x95, trail 0x5C, 'b', then '\\' at 4; the last 0x5C is also a trail byte, so
  // the reverse scans find 4 too.
  EXPECT_EQ(StrChrDbcs(name, '\\'), name + 4);
  EXPECT_EQ(StrRChrDbcs(name, '\\'), name + 4);
  EXPECT_EQ(StrChrPath(name, '\\'), name + 4);
  EXPECT_EQ(StrRChrPath(name, '\\'), name + 4);
  EXPECT_EQ(StrChrDbcs(name, 'b'), name + 3);
  EXPECT_EQ(StrChrDbcs(name, 'z'), nullptr);
  EXPECT_EQ(StrRChrDbcs("\x95\x5C", '\\'), nullptr);

  EXPECT_EQ(NextChar(name), name + 1);
  // From a lead byte NextChar steps over both bytes.
  EXPECT_EQ(NextChar(name + 1), name + 3);
}

TEST(Dbcs, LeadByteBeforeTerminatorEndsTheScan) {
  ScopedDoubleByteCodePage japanese;
  const char cut[] = "ab\x95";
  EXPECT_EQ(NextChar(cut + 2), cut + 3) << "never steps over the terminator";
  EXPECT_EQ(StrChrDbcs(cut, 'x'), nullptr);
  // A lead byte right before the terminator is taken alone.
  EXPECT_EQ(StrRChrDbcs(cut, 'b'), cut + 1);
}

TEST(Dbcs, SingleByteCodePagesScanBytes) {
  BuildDbcsTable();
  const DbcsTable& table = Dbcs();
  if (table.multiByte == 0) {
    for (int b = 0; b < 256; b++) EXPECT_EQ(table.leadByte[b], 0) << b;
    const char name[] = "a\x95\\b";
    EXPECT_EQ(StrChrPath(name, '\\'), name + 2);
    EXPECT_EQ(NextChar(name + 1), name + 2);
  }
  {
    ScopedDoubleByteCodePage japanese;
  }
  EXPECT_EQ(Dbcs().multiByte, table.multiByte) << "the scope restores the system's table";
}
