/*
 * Saves the shared lead-byte table, marks the double-byte lead ranges for the test, and restores
 * the saved copy on destruction.
 */
#include "testlib/dbcs_scope.h"

ScopedDoubleByteCodePage::ScopedDoubleByteCodePage() : saved(Dbcs()) {
  DbcsTable& table = Dbcs();
  for (int b = 0; b < 256; b++) table.leadByte[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 1 : 0;
  table.multiByte = 1;
}

ScopedDoubleByteCodePage::~ScopedDoubleByteCodePage() {
  Dbcs() = saved;
}
