// The conversions that are the same on every platform.
#include "support/charset.h"

#include "support/strings.h"

size_t WideToLeBytes(const char16_t* src, uint8_t* dst, size_t count) {
  size_t i = 0;
  while (i < count) {
    const char16_t unit = src[i];
    dst[2 * i] = uint8_t(unit);
    dst[2 * i + 1] = uint8_t(unit >> 8);
    i++;
    // The zero unit is written and counted before the loop stops, so the return includes the
    // terminator: "ab" gives 3.
    if (unit == 0) break;
  }
  return i;
}

size_t LeBytesToWide(const uint8_t* src, char16_t* dst, size_t count) {
  size_t i = 0;
  while (i < count) {
    const char16_t unit = char16_t(src[2 * i] | src[2 * i + 1] << 8);
    dst[i++] = unit;
    // As in WideToLeBytes, a zero unit is stored and counted before the loop stops.
    if (unit == 0) break;
  }
  return i;
}

const char* OemToAnsiForDisplay(const char* src) {
  // Each call overwrites the text that the previous call returned.
  static char display[NameBufferSize];
  OemToAnsi(src, display, sizeof display);
  return display;
}

char UpperNameChar(char c) {
  return c == 'i' ? 'I' : UpperOemChar(c);
}

int FormatText(char* buf, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The arguments go on as a va_list to FormatTextV, which applies the cut to 1023 characters.
  const int length = FormatTextV(buf, format, args);
  va_end(args);
  return length;
}
