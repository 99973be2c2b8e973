// Facts of the filter programs that a stream carries and the filter machine
// runs: the machine's memory layout, the block limits of the standard
// programs, and the length and CRC-32 by which each standard program is
// recognised. The filter encoder writes programs that the machine must
// recognise and keeps its blocks inside the limits the machine applies, so
// both take these numbers from here.
#pragma once

#include <cstdint>

// The machine's memory: the block at 0, the global area at its top.
inline constexpr uint32_t FilterMemorySize = 0x40000;
inline constexpr uint32_t FilterGlobalAddress = 0x3C000;
inline constexpr uint32_t FilterGlobalSize = 0x2000;
inline constexpr uint32_t FilterFixedGlobalSize = 0x40;
static_assert(FilterGlobalAddress + FilterGlobalSize <= FilterMemorySize);

// Offsets of the fixed fields in the global area. 0x00..0x18 hold the
// initial values of regs[0..6].
inline constexpr uint32_t GlobalBlockLength = 0x1C;   // block length in; result length out
inline constexpr uint32_t GlobalResultStart = 0x20;   // 0 in; result start out
inline constexpr uint32_t GlobalProducedLow = 0x24;   // decoder's produced size, low half
inline constexpr uint32_t GlobalProducedHigh = 0x28;  // and high half
inline constexpr uint32_t GlobalUseCount = 0x2C;      // earlier uses of the definition
inline constexpr uint32_t GlobalKeepSize = 0x30;      // out: user global bytes to keep

// The standard programs leave blocks at or above these sizes alone:
// in-place filters must not touch the global area, the others need room
// for their output behind the block.
inline constexpr uint32_t FilterInPlaceLimit = FilterGlobalAddress;
inline constexpr uint32_t FilterTwoBlockLimit = FilterGlobalAddress / 2;
// The E8 and E9 filters change only call and jump targets inside an image
// of this size.
inline constexpr uint32_t FilterE8ImageSize = 0x1000000;

enum class StandardFilterKind : uint32_t {
  None = 0,
  E8 = 1,
  E8E9 = 2,
  Itanium = 3,
  Rgb = 4,
  Audio = 5,
  Delta = 6,
  Upcase = 7,
};

// A standard program is known by its bytecode's length and CRC-32 alone.
struct StandardFilterProgram {
  StandardFilterKind kind;
  uint32_t length;
  uint32_t crc;
};

inline constexpr StandardFilterProgram StandardFilterPrograms[] = {
    {.kind = StandardFilterKind::E8, .length = 53, .crc = 0xAD576887u},
    {.kind = StandardFilterKind::E8E9, .length = 57, .crc = 0x3CD7E57Eu},
    {.kind = StandardFilterKind::Itanium, .length = 120, .crc = 0x3769893Fu},
    {.kind = StandardFilterKind::Delta, .length = 29, .crc = 0x0E06077Du},
    {.kind = StandardFilterKind::Rgb, .length = 149, .crc = 0x1C2C5DC8u},
    {.kind = StandardFilterKind::Audio, .length = 216, .crc = 0xBC85E701u},
    {.kind = StandardFilterKind::Upcase, .length = 40, .crc = 0x46B9C560u},
};

constexpr StandardFilterProgram StandardFilterProgramOf(StandardFilterKind kind) {
  for (const StandardFilterProgram& program : StandardFilterPrograms) {
    if (program.kind == kind) return program;
  }
  return {.kind = StandardFilterKind::None, .length = 0, .crc = 0};
}
