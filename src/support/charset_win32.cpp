// The system's code pages: CP_ACP for narrow strings, the OEM code page for
// archived names, the user locale for case.
#include <windows.h>

#include "support/charset.h"

#include "support/strings.h"

static int ClampToInt(size_t n) {
  return n > size_t(INT_MAX) ? INT_MAX : int(n);
}

bool NarrowToWide(const char* src, char16_t* dst, size_t dstUnits) {
  if (dstUnits == 0) return false;
  return MultiByteToWideChar(CP_ACP, 0, src, -1, reinterpret_cast<LPWSTR>(dst), ClampToInt(dstUnits)) != 0;
}

bool WideToNarrow(const char16_t* src, char* dst, size_t dstBytes) {
  if (dstBytes == 0) return false;
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(src), -1, dst, ClampToInt(dstBytes), nullptr,
                             nullptr) != 0;
}

// The ANSI code pages that map a byte to U+0080..U+009F do so one byte for
// one character; a lead byte of a double-byte code page never does.
size_t C1ControlLength(const char* p) {
  if (p[0] == 0 || IsDBCSLeadByte(static_cast<BYTE>(p[0]))) return 0;
  WCHAR wide = 0;
  if (MultiByteToWideChar(CP_ACP, 0, p, 1, &wide, 1) != 1) return 0;
  return wide >= 0x80 && wide <= 0x9F ? 1 : 0;
}

// Both directions map byte for byte, so the same buffer works as source and
// destination; only the cut to dstSize is ours.
static bool ConvertBytes(const char* src, char* dst, size_t dstSize, BOOL(WINAPI* convert)(LPCSTR, LPSTR, DWORD)) {
  if (dstSize == 0) return false;
  size_t length = StrLen(src);
  const bool fits = length < dstSize;
  if (!fits) length = dstSize - 1;
  if (length != 0) convert(src, dst, DWORD(length));
  dst[length] = 0;
  return fits;
}

bool AnsiToOem(const char* src, char* dst, size_t dstSize) {
  return ConvertBytes(src, dst, dstSize, CharToOemBuffA);
}

bool OemToAnsi(const char* src, char* dst, size_t dstSize) {
  return ConvertBytes(src, dst, dstSize, OemToCharBuffA);
}

char UpperOemChar(char c) {
  char ansi;
  OemToCharBuffA(&c, &ansi, 1);
  // The single-character form: the character travels in the low word of the
  // pointer argument and comes back the same way.
  const ULONG_PTR upper = reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(ULONG_PTR(uint8_t(ansi)))));
  const char upperAnsi = char(upper & 0xFF);
  char oem;
  CharToOemBuffA(&upperAnsi, &oem, 1);
  return oem;
}

int StrCompareNoCase(const char* a, const char* b) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, -1, b, -1) - 2;
}

int StrCompareNoCaseN(const char* a, const char* b, size_t n) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, ClampToInt(n), b, ClampToInt(n)) -
         2;
}

int FormatTextV(char* buf, const char* format, va_list args) {
  const int length = wvsprintfA(buf, format, args);
  if (length >= 0 && length < int(NameBufferSize) - 1) return length;
  // At the limit the call may fill all 1024 bytes and count them; the
  // caller's buffer must still end in a terminator.
  buf[NameBufferSize - 1] = 0;
  return int(StrLen(buf));
}
