#include "support/dbcs.h"

// Narrow strings are UTF-8 here. UTF-8 has multi-byte characters, but every
// byte of a multi-byte sequence is 0x80 or above, so no lead or continuation
// byte can ever equal '\\', '/', '.', ':' or ';': a plain byte scan finds
// exactly the real separators. The table therefore says "single-byte", and
// path scans take their byte-wise route.
void BuildDbcsTable() {
  DbcsTable& table = Dbcs();
  for (int b = 0; b < 256; b++) table.leadByte[b] = 0;
  table.multiByte = 0;
}
