/*
 * Combines the processor's detected AES and SHA support with a test switch; a path is taken only
 * when both allow it.
 */
#include "crypt/crypto_instructions.h"

namespace {

bool instructionsAllowed = true;

}  // namespace

bool UseShaInstructions() { return instructionsAllowed && DetectedCpuFeatures().sha; }

bool UseAesInstructions() { return instructionsAllowed && DetectedCpuFeatures().aes; }

bool AllowCryptoInstructions(bool allowed) {
  const bool previous = instructionsAllowed;
  instructionsAllowed = allowed;
  return previous;
}
