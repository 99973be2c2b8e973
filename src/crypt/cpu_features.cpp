/*
 * Reports whether the AES and SHA instruction paths may run. CPUID is asked once, and a switch
 * that tests can flip may veto what the processor offers.
 */
#include "crypt/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

bool instructionsAllowed = true;

CpuCryptoFeatures Detect() {
  CpuCryptoFeatures found;
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Without CPUID leaf 1 nothing is reported, so the portable code runs.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return found;
  const bool sse2 = (edx & bit_SSE2) != 0;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  found.aes = sse2 && (ecx & bit_AES) != 0;
  // Only leaf 7 carries the SHA bit, so a processor whose highest leaf is below 7 keeps sha false.
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    found.sha = sse2 && ssse3 && sse41 && (ebx & bit_SHA) != 0;
  }
#endif
  return found;
}

}  // namespace

const CpuCryptoFeatures& DetectedCpuCryptoFeatures() {
  static const CpuCryptoFeatures features = Detect();
  return features;
}

bool UseShaInstructions() { return instructionsAllowed && DetectedCpuCryptoFeatures().sha; }

bool UseAesInstructions() { return instructionsAllowed && DetectedCpuCryptoFeatures().aes; }

// Returning the old value lets a test restore it afterwards.
bool AllowCryptoInstructions(bool allowed) {
  const bool previous = instructionsAllowed;
  instructionsAllowed = allowed;
  return previous;
}
