#include "support/dbcs.h"

#include "support/strings.h"

static DbcsTable dbcsTable;

DbcsTable& Dbcs() {
  return dbcsTable;
}

// The table is zero (single-byte) until this runs; the program start builds
// it again in case the code page changed in between.
static const bool dbcsBuiltAtStart = (BuildDbcsTable(), true);

static bool IsLead(const char* p) {
  return dbcsTable.leadByte[uint8_t(*p)] != 0;
}

const char* NextChar(const char* p) {
  return IsLead(p) && p[1] != 0 ? p + 2 : p + 1;
}

char* NextChar(char* p) {
  return const_cast<char*>(NextChar(static_cast<const char*>(p)));
}

// Scans s by characters; `last` chooses between the first and the last match.
static const char* ScanDbcs(const char* s, char c, bool last) {
  const char* found = nullptr;
  for (const char* p = s; *p != 0; p = NextChar(p)) {
    if (IsLead(p)) {
      if (p[1] == 0) break;  // a lead byte cut off by the terminator ends the string
      continue;
    }
    if (*p == c) {
      if (!last) return p;
      found = p;
    }
  }
  return found;
}

const char* StrChrDbcs(const char* s, char c) { return ScanDbcs(s, c, false); }
char* StrChrDbcs(char* s, char c) { return const_cast<char*>(ScanDbcs(s, c, false)); }
const char* StrRChrDbcs(const char* s, char c) { return ScanDbcs(s, c, true); }
char* StrRChrDbcs(char* s, char c) { return const_cast<char*>(ScanDbcs(s, c, true)); }

const char* StrChrPath(const char* s, char c) {
  return dbcsTable.multiByte ? StrChrDbcs(s, c) : StrChr(s, c);
}
char* StrChrPath(char* s, char c) {
  return const_cast<char*>(StrChrPath(static_cast<const char*>(s), c));
}
const char* StrRChrPath(const char* s, char c) {
  return dbcsTable.multiByte ? StrRChrDbcs(s, c) : StrRChr(s, c);
}
char* StrRChrPath(char* s, char c) {
  return const_cast<char*>(StrRChrPath(static_cast<const char*>(s), c));
}
