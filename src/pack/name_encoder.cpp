// Writing side of entry names. Kept apart from the reader's decoding so
// that a fault in one cannot hide a fault in the other.
#include "pack/name_encoder.h"

#include <cstring>

// A high surrogate followed by a low one becomes one code point: D83D, DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600. Reading p[1] stays in bounds, because p[0] is nonzero and p[1] is at
// worst the terminator, which fails the low-surrogate test.
void EncodeUtf8Name(const char16_t* wide, std::string& out) {
  out.clear();
  for (const char16_t* p = wide; *p != 0; p++) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
      // Steps over the low unit just used, so the loop's p++ moves past the pair.
      p++;
    }
    // The byte count follows the code point: below 0x80 one byte, below 0x800 two, below 0x10000
    // three, and four otherwise.
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
}

namespace {

// Operations of the compact form, chosen by two bits each.
enum : uint8_t { LowByteOnly = 0, WithHighByte = 1, FullUnit = 2, NarrowRun = 3 };

// A run copies at most 127 + 2 characters (the length byte's top bit
// would select the corrected run instead).
constexpr size_t MaxRun = 127 + 2;

class OperationWriter {
public:
  explicit OperationWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Add(uint8_t op, const uint8_t* data, size_t size) {
    // A flag byte carries four 2-bit operations. The fifth operation starts a new flag byte, which
    // is placed ahead of that operation's data bytes.
    if (opsInGroup_ == 4) opsInGroup_ = 0;
    if (opsInGroup_ == 0) {
      // The flag byte's offset is kept because operand bytes follow it, and later operations must
      // still OR their bits into it.
      flagPos_ = out_.size();
      out_.push_back(0);
    }
    // The first operation of a group takes bits 7-6 and the fourth takes bits 1-0.
    out_[flagPos_] |= uint8_t(op << (6 - 2 * opsInGroup_));
    opsInGroup_++;
    out_.insert(out_.end(), data, data + size);
  }

private:
  std::vector<uint8_t>& out_;
  size_t flagPos_ = 0;
  int opsInGroup_ = 0;
};

}  // namespace

void EncodeUnicodeName(const char* narrow, const char16_t* wide, std::vector<uint8_t>& out) {
  out.clear();
  const size_t narrowLength = strlen(narrow);
  size_t wideLength = 0;
  while (wide[wideLength] != 0) wideLength++;

  // This is the high byte of the first unit above 0xFF, or 0 if there is none. A unit whose high
  // byte is 0 is caught by LowByteOnly first, so a 0 here never selects WithHighByte.
  uint8_t highByte = 0;
  for (size_t j = 0; j < wideLength; j++) {
    if (wide[j] > 0xFF) {
      highByte = uint8_t(wide[j] >> 8);
      break;
    }
  }
  out.push_back(highByte);

  // Narrow bytes are widened as unsigned for the compare. Positions past the narrow name's end
  // never match.
  auto sameAsNarrow = [&](size_t j) {
    return j < narrowLength && wide[j] == char16_t(uint8_t(narrow[j]));
  };
  OperationWriter writer(out);
  size_t j = 0;
  while (j < wideLength) {
    size_t run = 0;
    while (j + run < wideLength && run < MaxRun && sameAsNarrow(j + run)) run++;
    // A run is stored as length - 2, so runs of 2 to 129 fit in 0..127. A single matching
    // character is coded as an ordinary unit instead.
    if (run >= 2) {
      const uint8_t length = uint8_t(run - 2);
      writer.Add(NarrowRun, &length, 1);
      j += run;
      continue;
    }
    const uint8_t low = uint8_t(wide[j] & 0xFF);
    const uint8_t high = uint8_t(wide[j] >> 8);
    if (high == 0) {
      writer.Add(LowByteOnly, &low, 1);
    } else if (high == highByte) {
      writer.Add(WithHighByte, &low, 1);
    } else {
      const uint8_t both[2] = {low, high};
      writer.Add(FullUnit, both, 2);
    }
    j++;
  }
}
