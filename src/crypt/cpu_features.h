// Which cipher and hash instructions the processor offers, asked once with
// CPUID. The portable code is always there; the instruction paths are taken
// only when the processor has them and tests have not switched them off.
#pragma once

struct CpuCryptoFeatures {
  bool sha = false;  // SHA-1 rounds and message schedule (with SSSE3, SSE4.1)
  bool aes = false;  // AES rounds (with SSE2)
};

// What the processor has, whatever tests allow.
const CpuCryptoFeatures& DetectedCpuCryptoFeatures();

// What the hash and the cipher use now: detected and allowed.
bool UseShaInstructions();
bool UseAesInstructions();

// For tests and benchmarks, which run the portable and the instruction paths
// on the same inputs. Returns the previous setting.
bool AllowCryptoInstructions(bool allowed);
