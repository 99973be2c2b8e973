/*
 * Decodes and encodes UTF-8 one sequence at a time and converts zero-terminated UTF-8 to UTF-16.
 * Utf8ToUtf16 decodes each sequence leniently with Utf8DecodeChar, filters the result through
 * Utf8IsStrict when asked, and splits values from 0x10000 on into surrogate pairs.
 */
#include "support/utf8.h"

size_t Utf8DecodeChar(const uint8_t* p, size_t avail, uint32_t* cp) {
  if (avail == 0) return 0;
  const uint8_t lead = p[0];
  size_t length;
  uint32_t value;
  // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a continuation
  // byte or 0xF8 and above returns 0.
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (avail < length) return 0;
  for (size_t i = 1; i < length; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds 6 bits: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    value = value << 6 | (p[i] & 0x3F);
  }
  *cp = value;
  return length;
}

size_t Utf8Length(uint32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

bool Utf8IsStrict(uint32_t cp, size_t length) {
  // An overlong form fails the length test: C0 80 decodes to 0 with length 2, but Utf8Length(0) is
  // 1.
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && Utf8Length(cp) == length;
}

size_t Utf8EncodeChar(uint32_t cp, uint8_t* out) {
  const size_t length = Utf8Length(cp);
  if (length == 1) {
    out[0] = uint8_t(cp);
    return 1;
  }
  static const uint8_t leadMark[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  // The continuation bytes are filled from the end: 0xE9 puts 0xA9 in out[1] and leaves 3, so
  // out[0] is 0xC0 | 3 = 0xC3.
  for (size_t i = length - 1; i > 0; i--) {
    out[i] = uint8_t(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  out[0] = uint8_t(leadMark[length] | cp);
  return length;
}

size_t Utf8ToUtf16(const char* text, char16_t* dst, size_t maxUnits, bool strict, bool* complete) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  size_t j = 0;
  while (*p != 0) {
    uint32_t cp;
    const size_t length = Utf8DecodeChar(p, SIZE_MAX, &cp);
    if (length == 0 || cp > 0x10FFFF || (strict && !Utf8IsStrict(cp, length))) break;
    // An overlong 4-byte form of a character below 0x10000 is that
    // character: the pair formula would underflow for it.
    const size_t units = cp >= 0x10000 ? 2 : 1;
    // One unit is always kept for the terminator, so with maxUnits 1 nothing is written but it.
    if (j + units > maxUnits - 1) break;
    if (units == 2) {
      // U+1F600 less 0x10000 is 0xF600; shifted right by 10 that is 0x3D, giving D83D, and the low
      // 10 bits 0x200 give DE00.
      dst[j++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      dst[j++] = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      dst[j++] = char16_t(cp);
    }
    p += length;
  }
  dst[j] = 0;
  // The text is complete only when the loop stopped at its terminator, not at a refused or
  // oversized character.
  if (complete != nullptr) *complete = *p == 0;
  return j;
}
