// Zero-terminated narrow (ANSI bytes) and wide (UTF-16 units, char16_t on
// every platform) strings. Characters are compared as unsigned values.
// Nothing here looks at the code page: scans that must respect double-byte
// characters are in dbcs.h, case-insensitive comparison in charset.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Names and paths are held in buffers of this many bytes or UTF-16 units, so
// a name has at most NameBufferSize - 1 characters.
constexpr size_t NameBufferSize = 1024;

size_t StrLen(const char* s);
// Returns the terminator written in dst, ready for appending.
char* StrCopy(char* dst, const char* src);
// Copies up to and including the terminator, but at most n bytes: a source
// of n bytes or more leaves dst unterminated. The rest of dst is not filled.
void StrCopyN(char* dst, const char* src, size_t n);
// Always terminates within size bytes (cutting the source if needed); size 0
// writes nothing.
void StrCopyZ(char* dst, const char* src, size_t size);
void StrCat(char* dst, const char* src);
const char* StrChr(const char* s, char c);
char* StrChr(char* s, char c);
const char* StrRChr(const char* s, char c);
char* StrRChr(char* s, char c);
// First byte of s that occurs in set, or null.
const char* StrPBrk(const char* s, const char* set);
char* StrPBrk(char* s, const char* set);
// True when identical.
bool StrEqual(const char* a, const char* b);
// Compares at most n bytes, stopping after a common terminator.
bool StrEqualN(const char* a, const char* b, size_t n);
bool IsDigitChar(int c);
// Value of the leading decimal digits: no sign, no blanks, 0 without digits,
// wrapping modulo 2^32 on overflow.
uint32_t ParseDecimal(const char* s);
// Every byte in 32..127; the empty string is plain.
bool IsPlainAscii(const char* s);

size_t WStrLen(const char16_t* s);
char16_t* WStrCopy(char16_t* dst, const char16_t* src);
// As StrCopyN: at most n units, unterminated when src has n units or more.
void WStrCopyN(char16_t* dst, const char16_t* src, size_t n);
void WStrCopyZ(char16_t* dst, const char16_t* src, size_t size);
void WStrCat(char16_t* dst, const char16_t* src);
const char16_t* WStrChr(const char16_t* s, char16_t c);
char16_t* WStrChr(char16_t* s, char16_t c);
const char16_t* WStrRChr(const char16_t* s, char16_t c);
char16_t* WStrRChr(char16_t* s, char16_t c);
const char16_t* WStrPBrk(const char16_t* s, const char16_t* set);
char16_t* WStrPBrk(char16_t* s, const char16_t* set);
bool WStrEqual(const char16_t* a, const char16_t* b);
uint32_t ParseDecimalW(const char16_t* s);
bool IsPlainAsciiW(const char16_t* s);
// s, or a constant empty string when s is null.
const char16_t* WStrOrEmpty(const char16_t* s);
// True when s is null or empty: both mean "no wide string".
inline bool WStrAbsent(const char16_t* s) {
  return s == nullptr || s[0] == 0;
}
