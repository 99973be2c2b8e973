// Native versions of the seven standard filter programs. They reproduce what
// the bytecode would compute, but every loop bound is checked against the
// block so that no register value a record supplies can walk out of memory
// or make a loop run for billions of empty rounds.
#include "unpack/standard_filters.h"

#include <cstdint>
#include <cstdlib>

#include "support/byte_order.h"

namespace {

const uint8_t ItaniumSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

void SetResultStart(uint8_t* memory, uint32_t start) {
  StoreLittle32(memory + FilterGlobalAddress + GlobalResultStart, start);
}

// Relative CALL (0xE8) and JMP (0xE9) targets were turned into absolute ones
// by the encoder; turn them back. Only targets inside a 16 MiB image are changed.
void RunE8(uint8_t* memory, uint32_t n, uint32_t base, bool alsoE9) {
  if (n >= FilterInPlaceLimit || n < 4) return;
  const int32_t imageSize = FilterE8ImageSize;
  for (uint32_t i = 0; i < n - 4;) {
    uint8_t c = memory[i++];
    if (c != 0xE8 && !(alsoE9 && c == 0xE9)) continue;
    int32_t address = int32_t(LoadLittle32(memory + i));
    int32_t offset = int32_t(i + base);
    if (address < 0) {
      if (int32_t(uint32_t(address) + uint32_t(offset)) >= 0)
        StoreLittle32(memory + i, uint32_t(address) + uint32_t(imageSize));
    } else if (address < imageSize) {
      StoreLittle32(memory + i, uint32_t(address) - uint32_t(offset));
    }
    i += 4;
  }
}

// A bit field inside a 16-byte bundle, bits counted little-endian.
uint32_t GetBundleBits(const uint8_t* bundle, uint32_t bit, uint32_t count) {
  return (LoadLittle32(bundle + bit / 8) >> (bit & 7)) & ((1u << count) - 1);
}

void SetBundleBits(uint8_t* bundle, uint32_t bit, uint32_t count, uint32_t value) {
  uint32_t mask = ((1u << count) - 1) << (bit & 7);
  uint32_t word = LoadLittle32(bundle + bit / 8);
  StoreLittle32(bundle + bit / 8, (word & ~mask) | ((value << (bit & 7)) & mask));
}

// Undoes the absolute form of IA-64 branch targets: the 20-bit immediate of
// every branch slot (major opcode 5) gets the bundle number subtracted.
void RunItanium(uint8_t* memory, uint32_t n, uint32_t position) {
  if (n >= FilterInPlaceLimit || n < 21) return;
  uint32_t bundleNumber = position >> 4;
  for (uint32_t i = 0; i < n - 21; i += 16, bundleNumber++) {
    int32_t templateIndex = int32_t(memory[i] & 0x1F) - 16;
    if (templateIndex < 0) continue;
    uint32_t slots = ItaniumSlotMasks[templateIndex];
    for (uint32_t slot = 0; slot < 3; slot++) {
      if ((slots & (1u << slot)) == 0) continue;
      uint32_t p = 41 * slot + 5;
      if (GetBundleBits(memory + i, p + 37, 4) != 5) continue;
      uint32_t target = GetBundleBits(memory + i, p + 13, 20);
      SetBundleBits(memory + i, p + 13, 20, (target - bundleNumber) & 0xFFFFF);
    }
  }
}

// Byte-interleaved channels were stored as negated differences, channel after
// channel; rebuild the interleaved block behind the source.
void RunDelta(uint8_t* memory, uint32_t n, uint32_t channels) {
  SetResultStart(memory, n);
  if (n >= FilterTwoBlockLimit) return;
  const uint8_t* source = memory;
  uint8_t* output = memory + n;
  // Channels at or beyond n own no byte of the block.
  uint32_t usable = channels < n ? channels : n;
  for (uint32_t c = 0; c < usable; c++) {
    uint8_t prev = 0;
    for (uint64_t d = c; d < n; d += channels) {
      prev = uint8_t(prev - *source++);
      output[d] = prev;
    }
  }
}

uint32_t AbsDiff(int32_t a) { return uint32_t(a < 0 ? -a : a); }

// 24-bit pixels were predicted with the Paeth predictor per colour channel;
// green was also subtracted from red and blue.
void RunRgb(uint8_t* memory, uint32_t n, uint32_t width, uint32_t greenStart) {
  SetResultStart(memory, n);
  if (n >= FilterTwoBlockLimit || int32_t(greenStart) < 0) return;
  const uint8_t* source = memory;
  uint8_t* output = memory + n;
  // The pixel above lies `width` bytes back, less the 3 of the current pixel;
  // a width below 3 looks ahead into bytes not written yet, which stays
  // inside the output area since indexes never exceed n + 2.
  const int64_t w = int64_t(width) - 3;
  for (uint32_t c = 0; c < 3; c++) {
    uint32_t prev = 0;
    for (uint32_t i = c; i < n; i += 3) {
      uint32_t predicted = prev;
      if (int64_t(i) - w >= 3) {
        const uint8_t* upper = output + (int64_t(i) - w);
        int32_t up = upper[0];
        int32_t upperLeft = upper[-3];
        int32_t p = int32_t(prev);
        uint32_t pa = AbsDiff(up - upperLeft);
        uint32_t pb = AbsDiff(p - upperLeft);
        uint32_t pc = AbsDiff(p + up - 2 * upperLeft);
        if (pa <= pb && pa <= pc)
          predicted = prev;
        else if (pb <= pc)
          predicted = uint32_t(up);
        else
          predicted = uint32_t(upperLeft);
      }
      prev = (predicted - *source++) & 0xFF;
      output[i] = uint8_t(prev);
    }
  }
  for (uint64_t i = greenStart; i + 2 < n; i += 3) {
    output[i] = uint8_t(output[i] + output[i + 1]);
    output[i + 2] = uint8_t(output[i + 2] + output[i + 1]);
  }
}

// Audio samples were predicted from the last three deltas with weights that
// adapt every 32 samples toward whichever nudge would have cost least.
void RunAudio(uint8_t* memory, uint32_t n, uint32_t channels) {
  SetResultStart(memory, n);
  if (n >= FilterTwoBlockLimit) return;
  const uint8_t* source = memory;
  uint8_t* output = memory + n;
  uint32_t usable = channels < n ? channels : n;
  for (uint32_t c = 0; c < usable; c++) {
    uint32_t prev = 0;
    int32_t prevDelta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    uint32_t sums[7] = {};
    uint32_t j = 0;
    for (uint64_t i = c; i < n; i += channels, j++) {
      d3 = d2;
      d2 = prevDelta - d1;
      d1 = prevDelta;
      int32_t predicted = int32_t(8 * prev) + k1 * d1 + k2 * d2 + k3 * d3;
      uint32_t p = uint32_t(predicted >> 3) & 0xFF;
      uint32_t x = *source++;
      p = (p - x) & 0xFF;
      output[i] = uint8_t(p);
      prevDelta = int8_t(uint8_t(p - prev));
      prev = p;
      int32_t e = int32_t(int8_t(uint8_t(x))) * 8;
      sums[0] += AbsDiff(e);
      sums[1] += AbsDiff(e - d1);
      sums[2] += AbsDiff(e + d1);
      sums[3] += AbsDiff(e - d2);
      sums[4] += AbsDiff(e + d2);
      sums[5] += AbsDiff(e - d3);
      sums[6] += AbsDiff(e + d3);
      if ((j & 31) != 0) continue;
      uint32_t best = 0;
      for (uint32_t s = 1; s < 7; s++)
        if (sums[s] < sums[best]) best = s;
      for (uint32_t& s : sums) s = 0;
      switch (best) {
        case 1: if (k1 >= -16) k1--; break;
        case 2: if (k1 < 16) k1++; break;
        case 3: if (k2 >= -16) k2--; break;
        case 4: if (k2 < 16) k2++; break;
        case 5: if (k3 >= -16) k3--; break;
        case 6: if (k3 < 16) k3++; break;
        default: break;
      }
    }
  }
}

// Text whose capitals were coded as an escape byte 2 and the lower-case letter.
void RunUpcase(uint8_t* memory, uint32_t n) {
  if (n >= FilterTwoBlockLimit) return;
  uint32_t source = 0;
  uint32_t written = 0;
  uint8_t* output = memory + n;
  while (source < n) {
    uint8_t c = memory[source++];
    if (c == 2) {
      // An escape as the last byte takes its partner from just behind the
      // block, as the bytecode does; that byte lies inside memory.
      c = memory[source++];
      if (c != 2) c = uint8_t(c - 32);
    }
    output[written++] = c;
  }
  StoreLittle32(memory + FilterGlobalAddress + GlobalBlockLength, written);
  SetResultStart(memory, n);
}

}  // namespace

StandardFilterKind RecognizeStandardFilter(uint32_t length, uint32_t crc) {
  for (const StandardFilterProgram& program : StandardFilterPrograms)
    if (program.length == length && program.crc == crc) return program.kind;
  return StandardFilterKind::None;
}

void RunStandardFilter(StandardFilterKind kind, uint8_t* memory, const uint32_t* regs) {
  const uint32_t n = regs[4];
  switch (kind) {
    case StandardFilterKind::E8: RunE8(memory, n, regs[6], false); break;
    case StandardFilterKind::E8E9: RunE8(memory, n, regs[6], true); break;
    case StandardFilterKind::Itanium: RunItanium(memory, n, regs[6]); break;
    case StandardFilterKind::Delta: RunDelta(memory, n, regs[0]); break;
    case StandardFilterKind::Rgb: RunRgb(memory, n, regs[0], regs[1]); break;
    case StandardFilterKind::Audio: RunAudio(memory, n, regs[0]); break;
    case StandardFilterKind::Upcase: RunUpcase(memory, n); break;
    case StandardFilterKind::None: break;
  }
}
