// The two ways UpdateCrc32 computes the same value, named so that tests and
// the benchmark can run each on the same inputs whatever the processor.
#pragma once

#include <cstddef>
#include <cstdint>

// The reflected generator polynomial, bit i standing for x^(31-i).
constexpr uint32_t Crc32Polynomial = 0xEDB88320u;

// Portable: eight tables, eight bytes per step.
uint32_t UpdateCrc32Sliced(uint32_t crc, const uint8_t* data, size_t length);

// Carry-less multiplication folding 64 bytes per step. Only for processors
// whose DetectedCpuFeatures().clmul is set; elsewhere it takes the portable path.
uint32_t UpdateCrc32Folded(uint32_t crc, const uint8_t* data, size_t length);
