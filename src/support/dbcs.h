// Scanning narrow strings that may hold double-byte characters. In a
// double-byte code page a lead byte and its trail byte form one character,
// and trail bytes may have the value of '\\' or other ASCII marks: a scan for
// a separator must step over them, never match them.
#pragma once

#include <cstdint>

struct DbcsTable {
  uint8_t leadByte[256];  // 1 where the byte value is a lead byte of the ANSI code page
  uint8_t multiByte;      // 1 when the ANSI code page has characters longer than a byte
};

// The process-wide table: built during static initialisation and again at
// program start, read by every path scan.
DbcsTable& Dbcs();
void BuildDbcsTable();

// The character after the one at p: two bytes on for a lead byte, one
// otherwise. A lead byte right before the terminator counts as one byte, so
// stepping never passes the end of the string.
const char* NextChar(const char* p);
char* NextChar(char* p);

// First / last single-byte character equal to c; trail bytes are skipped and
// never matched. Null if none.
const char* StrChrDbcs(const char* s, char c);
char* StrChrDbcs(char* s, char c);
const char* StrRChrDbcs(const char* s, char c);
char* StrRChrDbcs(char* s, char c);

// The choice every scan of a narrow path makes: by characters in a
// multi-byte code page, by bytes otherwise.
const char* StrChrPath(const char* s, char c);
char* StrChrPath(char* s, char c);
const char* StrRChrPath(const char* s, char c);
char* StrRChrPath(char* s, char c);
