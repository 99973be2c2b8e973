// Character sets off Windows: narrow strings are UTF-8, the OEM code page is
// code page 437, and case follows a simple built-in folding rather than a
// locale. See docs/design.md.
#include "support/charset.h"

#include <cstdio>

#include "support/strings.h"
#include "support/utf8.h"

namespace {

// Code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
const char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint32_t OemToUnicode(uint8_t b) {
  return b < 0x80 ? b : Cp437High[b - 0x80];
}

// The OEM byte for cp, or '?' where code page 437 has no such character.
uint8_t UnicodeToOem(uint32_t cp) {
  if (cp < 0x80) return uint8_t(cp);
  for (int i = 0; i < 128; i++)
    if (Cp437High[i] == cp) return uint8_t(0x80 + i);
  return '?';
}

// Simple one-to-one upper case for the scripts that names commonly use:
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic. Anything else is its
// own upper case.
uint32_t SimpleUpper(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c < 0xB5) return c;
  if (c == 0xB5) return 0x39C;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c == 0x192) return 0x191;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

const uint8_t* Bytes(const char* s) {
  return reinterpret_cast<const uint8_t*>(s);
}

// The next character of a narrow string within `avail` bytes; a byte that
// starts no valid sequence stands for itself, above every character.
uint32_t NextFolded(const uint8_t*& p, size_t& avail) {
  uint32_t cp;
  size_t length = Utf8DecodeChar(p, avail, &cp);
  if (length == 0) {
    cp = 0x110000 + *p;
    length = 1;
  }
  p += length;
  avail -= length;
  return SimpleUpper(cp);
}

int CompareFolded(const char* a, const char* b, size_t n) {
  const uint8_t* pa = Bytes(a);
  const uint8_t* pb = Bytes(b);
  size_t availA = n, availB = n;
  for (;;) {
    const bool endA = availA == 0 || *pa == 0;
    const bool endB = availB == 0 || *pb == 0;
    if (endA || endB) return endA == endB ? 0 : endA ? -1 : 1;
    const uint32_t ca = NextFolded(pa, availA);
    const uint32_t cb = NextFolded(pb, availB);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

}  // namespace

bool NarrowToWide(const char* src, char16_t* dst, size_t dstUnits) {
  if (dstUnits == 0) return false;
  bool complete;
  Utf8ToUtf16(src, dst, dstUnits, true, &complete);
  return complete;
}

bool WideToNarrow(const char16_t* src, char* dst, size_t dstBytes) {
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  size_t i = 0, j = 0;
  while (src[i] != 0) {
    uint32_t cp = src[i];
    size_t units = 1;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (cp > 0xDBFF || src[i + 1] < 0xDC00 || src[i + 1] > 0xDFFF) break;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      units = 2;
    }
    if (j + Utf8Length(cp) >= dstBytes) break;
    j += Utf8EncodeChar(cp, out + j);
    i += units;
  }
  if (dstBytes != 0) out[j] = 0;
  return src[i] == 0 && dstBytes != 0;
}

bool AnsiToOem(const char* src, char* dst, size_t dstSize) {
  if (dstSize == 0) return false;
  // Every character becomes one byte and takes at least one: writing never
  // overtakes reading, so src may be dst.
  const uint8_t* p = Bytes(src);
  size_t j = 0;
  while (*p != 0 && j + 1 < dstSize) {
    uint32_t cp;
    size_t length = Utf8DecodeChar(p, SIZE_MAX, &cp);
    if (length == 0 || !Utf8IsStrict(cp, length)) {
      cp = '?';
      length = 1;
    }
    dst[j++] = char(UnicodeToOem(cp));
    p += length;
  }
  dst[j] = 0;
  return *p == 0;
}

bool OemToAnsi(const char* src, char* dst, size_t dstSize) {
  if (dstSize == 0) return false;
  // The result may be longer than the source. Measure the part that fits,
  // then write it from the end backwards: each character's output starts at
  // or after its input, so src may be dst.
  const uint8_t* in = Bytes(src);
  size_t count = 0, total = 0;
  while (in[count] != 0) {
    const size_t length = Utf8Length(OemToUnicode(in[count]));
    if (total + length >= dstSize) break;
    total += length;
    count++;
  }
  const bool fits = in[count] == 0;
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  out[total] = 0;
  for (size_t i = count, j = total; i > 0;) {
    const uint32_t cp = OemToUnicode(in[--i]);
    j -= Utf8Length(cp);
    Utf8EncodeChar(cp, out + j);
  }
  return fits;
}

char UpperOemChar(char c) {
  const uint32_t upper = SimpleUpper(OemToUnicode(uint8_t(c)));
  const uint8_t oem = UnicodeToOem(upper);
  // An upper case that code page 437 lacks leaves the character as it was.
  return oem == '?' && upper != '?' ? c : char(oem);
}

int StrCompareNoCase(const char* a, const char* b) {
  return CompareFolded(a, b, SIZE_MAX);
}

int StrCompareNoCaseN(const char* a, const char* b, size_t n) {
  return CompareFolded(a, b, n);
}

int FormatTextV(char* buf, const char* format, va_list args) {
  const int length = vsnprintf(buf, NameBufferSize, format, args);
  if (length < 0) {
    buf[0] = 0;
    return 0;
  }
  return length < int(NameBufferSize) ? length : int(NameBufferSize) - 1;
}

size_t C1ControlLength(const char* p) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  return u[0] == 0xC2 && u[1] >= 0x80 && u[1] <= 0x9F ? 2 : 0;
}
