/*
 * Asks CPUID once, on the first call, and keeps which of the AES, carry-less multiply and SHA
 * paths this processor can run.
 */
#include "support/cpu_features.h"

#include <cpuid.h>

namespace {

CpuFeatures Detect() {
  CpuFeatures found;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return found;
  const bool sse2 = (edx & bit_SSE2) != 0;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  found.aes = sse2 && (ecx & bit_AES) != 0;
  found.clmul = sse2 && (ecx & bit_PCLMUL) != 0;
  // Leaf 7 is read only when the processor reports it; SHA also needs SSE2, SSSE3 and SSE4.1.
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    found.sha = sse2 && ssse3 && sse41 && (ebx & bit_SHA) != 0;
  }
  return found;
}

}  // namespace

const CpuFeatures& DetectedCpuFeatures() {
  static const CpuFeatures features = Detect();
  return features;
}
