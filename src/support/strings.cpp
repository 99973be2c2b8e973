// Narrow and wide strings share one template each: the two forms of a name
// must never behave differently.
#include "support/strings.h"

namespace {

// Characters compare as unsigned values whatever the signedness of char.
inline uint32_t Unit(char c) {
  return uint8_t(c);
}
inline uint32_t Unit(char16_t c) {
  return c;
}

template <typename C>
size_t Length(const C* s) {
  const C* p = s;
  while (*p != 0) p++;
  return size_t(p - s);
}

// Copies up to and including the terminator and returns dst advanced to the copied terminator, not
// its start, so a further copy can append there.
template <typename C>
C* Copy(C* dst, const C* src) {
  while ((*dst = *src++) != 0) dst++;
  return dst;
}

template <typename C>
void CopyN(C* dst, const C* src, size_t n) {
  // At most n units: a terminator within them is copied and ends the loop, leaving the rest of dst
  // untouched; with no terminator among the first n units, dst gets none.
  for (size_t i = 0; i < n; i++) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
}

template <typename C>
void CopyZ(C* dst, const C* src, size_t size) {
  if (size == 0) return;
  size_t i = 0;
  // Keeps at most size - 1 units so the terminator always fits: size 4 with "hello" gives "hel"
  // plus the terminator, and size 0 writes nothing.
  for (; i + 1 < size && src[i] != 0; i++) dst[i] = src[i];
  dst[i] = 0;
}

template <typename C>
const C* FindFirst(const C* s, C c) {
  // The loop stops before the terminator, so a search for 0 finds nothing.
  for (; *s != 0; s++)
    if (Unit(*s) == Unit(c)) return s;
  return nullptr;
}

template <typename C>
const C* FindLast(const C* s, C c) {
  const C* found = nullptr;
  // Walks the whole string, keeping the latest match.
  for (; *s != 0; s++)
    if (Unit(*s) == Unit(c)) found = s;
  return found;
}

template <typename C>
const C* FindAny(const C* s, const C* set) {
  // Each unit of s is looked up in set, so the first unit of s that set contains wins; an empty
  // set finds nothing.
  for (; *s != 0; s++)
    if (FindFirst(set, *s) != nullptr) return s;
  return nullptr;
}

template <typename C>
bool EqualN(const C* a, const C* b, size_t n) {
  // Raw values are compared, which is enough for equality; a shared terminator ends the comparison
  // early, so StrEqual's SIZE_MAX works as no limit.
  for (size_t i = 0; i < n; i++) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) break;
  }
  return true;
}

template <typename C>
uint32_t Decimal(const C* s) {
  uint32_t value = 0;
  // Reads leading digits only, with no sign or spaces: "42kB" gives 42, "" or "x" gives 0, and
  // longer numbers wrap modulo 2^32.
  for (; Unit(*s) >= '0' && Unit(*s) <= '9'; s++) value = value * 10 + (Unit(*s) - '0');
  return value;
}

template <typename C>
bool PlainAscii(const C* s) {
  // Accepts 32 through 127 inclusive, so control units such as tab fail and an empty string
  // passes.
  for (; *s != 0; s++)
    if (Unit(*s) < 32 || Unit(*s) > 127) return false;
  return true;
}

}  // namespace

size_t StrLen(const char* s) { return Length(s); }
char* StrCopy(char* dst, const char* src) { return Copy(dst, src); }
void StrCopyN(char* dst, const char* src, size_t n) { CopyN(dst, src, n); }
void StrCopyZ(char* dst, const char* src, size_t size) { CopyZ(dst, src, size); }
void StrCat(char* dst, const char* src) { Copy(dst + Length(dst), src); }
const char* StrChr(const char* s, char c) { return FindFirst(s, c); }
char* StrChr(char* s, char c) { return const_cast<char*>(FindFirst<char>(s, c)); }
const char* StrRChr(const char* s, char c) { return FindLast(s, c); }
char* StrRChr(char* s, char c) { return const_cast<char*>(FindLast<char>(s, c)); }
const char* StrPBrk(const char* s, const char* set) { return FindAny(s, set); }
char* StrPBrk(char* s, const char* set) { return const_cast<char*>(FindAny<char>(s, set)); }
bool StrEqual(const char* a, const char* b) { return EqualN(a, b, SIZE_MAX); }
bool StrEqualN(const char* a, const char* b, size_t n) { return EqualN(a, b, n); }
bool IsDigitChar(int c) { return c >= '0' && c <= '9'; }
uint32_t ParseDecimal(const char* s) { return Decimal(s); }
bool IsPlainAscii(const char* s) { return PlainAscii(s); }

size_t WStrLen(const char16_t* s) { return Length(s); }
char16_t* WStrCopy(char16_t* dst, const char16_t* src) { return Copy(dst, src); }
void WStrCopyN(char16_t* dst, const char16_t* src, size_t n) { CopyN(dst, src, n); }
void WStrCopyZ(char16_t* dst, const char16_t* src, size_t size) { CopyZ(dst, src, size); }
void WStrCat(char16_t* dst, const char16_t* src) { Copy(dst + Length(dst), src); }
const char16_t* WStrChr(const char16_t* s, char16_t c) { return FindFirst(s, c); }
char16_t* WStrChr(char16_t* s, char16_t c) { return const_cast<char16_t*>(FindFirst<char16_t>(s, c)); }
const char16_t* WStrRChr(const char16_t* s, char16_t c) { return FindLast(s, c); }
char16_t* WStrRChr(char16_t* s, char16_t c) { return const_cast<char16_t*>(FindLast<char16_t>(s, c)); }
const char16_t* WStrPBrk(const char16_t* s, const char16_t* set) { return FindAny(s, set); }
char16_t* WStrPBrk(char16_t* s, const char16_t* set) { return const_cast<char16_t*>(FindAny<char16_t>(s, set)); }
bool WStrEqual(const char16_t* a, const char16_t* b) { return EqualN(a, b, SIZE_MAX); }
uint32_t ParseDecimalW(const char16_t* s) { return Decimal(s); }
bool IsPlainAsciiW(const char16_t* s) { return PlainAscii(s); }

const char16_t* WStrOrEmpty(const char16_t* s) {
  // A static array keeps the returned pointer valid after the call.
  static const char16_t empty[1] = {0};
  return s != nullptr ? s : empty;
}
