// Which optional instructions the processor offers, asked once with CPUID.
// Every instruction path has a portable twin; the instruction path is taken
// only when the processor has what it needs.
#pragma once

struct CpuFeatures {
  bool sha = false;    // SHA-1 rounds and message schedule (with SSSE3, SSE4.1)
  bool aes = false;    // AES rounds (with SSE2)
  bool clmul = false;  // carry-less multiply, PCLMULQDQ (with SSE2)
};

const CpuFeatures& DetectedCpuFeatures();
