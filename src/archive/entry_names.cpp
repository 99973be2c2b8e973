// Entry names with a Unicode form. The encoded form spends one flag byte on
// four characters and describes most characters with one byte: either a low
// byte under a shared high byte, or a run copied from the narrow name, whose
// bytes are usually the same characters already. Both decoders never write
// more than their limit and never read past the field they are given.
#include "archive/entry_names.h"

#include "support/charset.h"
#include "support/strings.h"
#include "support/utf8.h"

namespace {

// A byte of the field, 0 beyond its end.
class FieldReader {
public:
  FieldReader(const uint8_t* field, size_t size) : field(field), size(size) {}
  uint32_t operator[](size_t pos) const { return pos < size ? field[pos] : 0; }

private:
  const uint8_t* field;
  size_t size;
};

// Characters that cannot stand alone in a narrow name: a lone surrogate
// becomes '?', as a code page without the character would make it.
void ReplaceLoneSurrogates(const char16_t* src, char16_t* dst) {
  size_t i = 0;
  for (; src[i] != 0; i++) {
    const char16_t c = src[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    const bool pairedHigh = high && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF;
    const bool pairedLow = low && i > 0 && src[i - 1] >= 0xD800 && src[i - 1] <= 0xDBFF;
    dst[i] = (high && !pairedHigh) || (low && !pairedLow) ? u'?' : c;
  }
  dst[i] = 0;
}

}  // namespace

size_t DecodeUnicodeName(const uint8_t* field, size_t narrowLength, size_t encodedSize, char16_t* wide,
                         size_t maxUnits) {
  const FieldReader narrow(field, narrowLength + 1 + encodedSize);
  const FieldReader enc(field + narrowLength + 1, encodedSize);
  const uint32_t highByte = enc[0];
  size_t i = 1, j = 0;
  uint32_t flags = 0;
  int flagBits = 0;
  while (i < encodedSize && j < maxUnits) {
    if (flagBits == 0) {
      flags = enc[i++];
      flagBits = 8;
    }
    switch (flags >> 6) {
      case 0:
        wide[j++] = char16_t(enc[i++]);
        break;
      case 1:
        wide[j++] = char16_t(enc[i++] + (highByte << 8));
        break;
      case 2:
        wide[j++] = char16_t(enc[i] + (enc[i + 1] << 8));
        i += 2;
        break;
      default: {
        const uint32_t length = enc[i++];
        if (length & 0x80) {
          const uint32_t correction = enc[i++];
          for (uint32_t n = (length & 0x7F) + 2; n > 0 && j < maxUnits; n--, j++)
            wide[j] = char16_t(((narrow[j] + correction) & 0xFF) + (highByte << 8));
        } else {
          for (uint32_t n = length + 2; n > 0 && j < maxUnits; n--, j++) wide[j] = char16_t(narrow[j]);
        }
        break;
      }
    }
    flags = (flags << 2) & 0xFF;
    flagBits -= 2;
  }
  if (j >= maxUnits) j = maxUnits - 1;
  wide[j] = 0;
  return j;
}

size_t DecodeUtf8(const char* text, char16_t* wide, size_t limit) {
  return limit != 0 ? Utf8ToUtf16(text, wide, limit, false, nullptr) : 0;
}

bool DecodeEntryName(const uint8_t* field, size_t fieldSize, char* fileName, char16_t* fileNameW) {
  size_t narrowLength = 0;
  while (narrowLength < fieldSize && field[narrowLength] != 0) narrowLength++;

  if (narrowLength == fieldSize) {
    // UTF-8 alone. Decode from a terminated copy: the field has no zero.
    char text[4096];
    StrCopyZ(text, reinterpret_cast<const char*>(field), fieldSize + 1 < sizeof text ? fieldSize + 1 : sizeof text);
    DecodeUtf8(text, fileNameW, NameBufferSize - 1);
    // The narrow name gets the OEM code page, as names stored in it have.
    char16_t convertible[NameBufferSize];
    ReplaceLoneSurrogates(fileNameW, convertible);
    WideToNarrow(convertible, fileName, NameBufferSize);
    fileName[NameBufferSize - 1] = 0;
    AnsiToOem(fileName, fileName, NameBufferSize);
  } else {
    StrCopyZ(fileName, reinterpret_cast<const char*>(field), NameBufferSize);
    DecodeUnicodeName(field, narrowLength, fieldSize - narrowLength - 1, fileNameW, NameBufferSize);
  }
  return fileNameW[0] != 0;
}
