/*
 * Fills the shared table from the ANSI code page: lead bytes one by one, and whether any character
 * is longer than a byte.
 */
#include "support/dbcs.h"

#include <windows.h>

void BuildDbcsTable() {
  DbcsTable& table = Dbcs();
  for (int b = 0; b < 256; b++) table.leadByte[b] = IsDBCSLeadByte(BYTE(b)) ? 1 : 0;
  CPINFO info;
  table.multiByte = GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1 ? 1 : 0;
}
