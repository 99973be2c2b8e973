// Makes the process-wide lead-byte table look like that of a double-byte
// code page for one test, whatever the system's code page is, and restores
// the system's table afterwards.
#pragma once

#include "support/dbcs.h"

class ScopedDoubleByteCodePage {
public:
  // Lead bytes as code page 932 (Japanese) has them: 0x81-0x9F, 0xE0-0xFC.
  ScopedDoubleByteCodePage();
  ~ScopedDoubleByteCodePage();
  ScopedDoubleByteCodePage(const ScopedDoubleByteCodePage&) = delete;
  ScopedDoubleByteCodePage& operator=(const ScopedDoubleByteCodePage&) = delete;

private:
  DbcsTable saved;
};
